/*
 * Stores a project's tags: each Tag lives in a deque, which never moves elements on emplace_back,
 * so the pointers held by members, the container map, the globals and the name index stay valid.
 * Containers go through FindOrCreateContainer, which may first create outer classes with no file,
 * filled in when their own line arrives. Other tags are deduplicated by a text key, attached to an
 * owner or the globals, and indexed by name. SortForTree copies the lists as they stand, so it
 * belongs after the last Add.
 */
#include "tags/TagsDatabase.h"

#include "platform/Format.h"

#include <algorithm>

namespace korv {

std::string_view Tag::ShortName() const {
    // The last "::" decides, so "A::B::C" gives "C".
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colons + 2);
}

Tag* TagsDatabase::NewTag(TagType type, std::string name, Tag* parent) {
    Tag& tag = m_tags.emplace_back();
    tag.type = type;
    tag.name = std::move(name);
    tag.parent = parent;
    if (parent)
        parent->members.push_back(&tag);
    return &tag;
}

void TagsDatabase::Index(Tag* tag) {
    const std::string_view shortName = tag->ShortName();
    m_byName[std::string(shortName)].push_back(tag);
    // A qualified container is indexed under both "Inner" and "Outer::Inner"; a plain name only
    // once.
    if (shortName.size() != tag->name.size())
        m_byName[tag->name].push_back(tag);
}

Tag* TagsDatabase::FindOrCreateContainer(const std::string& qualified, TagType type) {
    if (const auto it = m_containerByName.find(qualified); it != m_containerByName.end())
        return it->second;
    Tag* parent = nullptr;
    const size_t colons = qualified.rfind("::");
    // Outer names are created first and always as Class: an unknown "A::B::C" makes A, then A::B,
    // then C. A name starting with "::" gets no parent.
    if (colons != std::string::npos && colons > 0)
        parent = FindOrCreateContainer(qualified.substr(0, colons), TagType::Class);
    Tag* tag = NewTag(type, qualified, parent);
    m_containers.push_back(tag);
    m_containerByName.emplace(qualified, tag);
    // A top-level enumeration is listed among the globals; a top-level class or struct is reached
    // through TopClasses instead.
    if (!parent && type == TagType::Enumeration)
        m_globals.push_back(tag);
    return tag;
}

const Tag* TagsDatabase::FindContainer(std::string_view qualified) const {
    const auto it = m_containerByName.find(std::string(qualified));
    return it == m_containerByName.end() ? nullptr : it->second;
}

Tag* TagsDatabase::Add(TagType type, std::string_view name, std::string_view scope, std::string_view file,
                       const TagLocator& locator, TagAccess access) {
    if (!IsKeptTagType(type) || name.empty())
        return nullptr;
    if (IsContainerTagType(type)) {
        std::string qualified =
            scope.empty() ? std::string(name) : std::string(scope) + "::" + std::string(name);
        Tag* tag = FindOrCreateContainer(qualified, type);
        // An entry with a file is already defined, so a repeated definition keeps the first
        // location and is not indexed again.
        if (tag->file.empty()) {
            // Known until now only by the members that name it: this is its definition.
            tag->type = type;
            tag->file = file;
            tag->pattern = locator.pattern;
            tag->line = locator.line;
            tag->access = access;
            Index(tag);
        }
        return tag;
    }
    Tag* owner = nullptr;
    if (!scope.empty())
        owner = FindOrCreateContainer(std::string(scope),
                                      type == TagType::Enumerator ? TagType::Enumeration : TagType::Class);
    std::string key = StrFormat("%d|%zu|", static_cast<int>(type), reinterpret_cast<size_t>(owner));
    key.append(name).append("|").append(file).append("|").append(locator.pattern);
    key += StrFormat("|%d", locator.line);
    if (!m_seen.insert(std::move(key)).second)
        return nullptr;
    Tag* tag = NewTag(type, std::string(name), owner);
    tag->file = file;
    tag->pattern = locator.pattern;
    tag->line = locator.line;
    // Access is kept only for members; a global tag is always Global.
    tag->access = owner ? access : TagAccess::Global;
    if (!owner)
        m_globals.push_back(tag);
    Index(tag);
    return tag;
}

std::vector<const Tag*> TagsDatabase::TopClasses() const {
    std::vector<const Tag*> top;
    // Outer classes created only by name count as well, since they are in the container list
    // without a file.
    for (const Tag* tag : m_containers)
        if (!tag->parent && tag->type != TagType::Enumeration)
            top.push_back(tag);
    return top;
}

void TagsDatabase::SortForTree() {
    const auto byName = [](const Tag* a, const Tag* b) { return a->ShortName() < b->ShortName(); };
    m_treeTopClasses = TopClasses();
    std::stable_sort(m_treeTopClasses.begin(), m_treeTopClasses.end(), byName);
    m_treeGlobals.assign(m_globals.begin(), m_globals.end());
    std::stable_sort(m_treeGlobals.begin(), m_treeGlobals.end(), byName);
    m_sortedForTree = true;
}

std::vector<const Tag*> TagsDatabase::Lookup(std::string_view name) const {
    std::vector<const Tag*> found;
    const auto it = m_byName.find(std::string(name));
    if (it != m_byName.end())
        for (const Tag* tag : it->second)
            if (!tag->file.empty())
                found.push_back(tag);
    return found;
}

std::vector<std::string> TagsDatabase::Names() const {
    std::vector<std::string> names;
    names.reserve(m_byName.size());
    for (const auto& [name, tags] : m_byName)
        names.push_back(name);
    // The index is unordered, so the order comes from this sort alone.
    std::sort(names.begin(), names.end());
    return names;
}

TagWordKind TagsDatabase::KindOfWord(std::string_view word) const {
    const auto it = m_byName.find(std::string(word));
    if (it == m_byName.end())
        return TagWordKind::Unknown;
    // A name counts as a class if any of its definitions is a class or struct, even when others of
    // that name are functions.
    for (const Tag* tag : it->second)
        if (tag->type == TagType::Class || tag->type == TagType::Struct)
            return TagWordKind::Class;
    return TagWordKind::Other;
}

std::string TagsDatabase::Dump() const {
    std::string out = "CTags dump...\n";
    for (const std::string& name : Names())
        out += StrFormat("   '%s'\n", name.c_str());
    out += "CTags dump (details)...\n";
    for (const Tag& tag : m_tags) {
        out += StrFormat("   Tag '%s' (%s) in file '%s' ", tag.name.c_str(), TagTypeName(tag.type),
                         tag.file.c_str());
        out += tag.pattern.empty() ? StrFormat("line %d", tag.line) : StrFormat("'%s'", tag.pattern.c_str());
        if (tag.parent)
            out += StrFormat("\n      belonging to class '%s' access '%s'", tag.parent->name.c_str(),
                             TagAccessName(tag.access));
        out += "\n";
    }
    return out;
}

} // namespace korv
