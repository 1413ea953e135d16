// The tags of one project: every kept tag, the class-like entries (classes, structs,
// enumerations) with their members and parents, the global tags, and an index from each name to
// all its definitions. Built on a worker thread, then owned and read by the main thread only.
#pragma once

#include "syntax/TagKindSource.h"
#include "tags/TagKinds.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korv {

struct Tag {
    std::string name; // containers: qualified with "::" ("Outer::Inner")
    TagType type = TagType::None;
    std::string file;      // as the generator wrote it ("" for an entry only named by others)
    std::string pattern;   // the search locator as written ("/^...$/"), or ""
    int line = 0;          // the line locator (one-based), or 0
    Tag* parent = nullptr; // the owning class or enumeration
    TagAccess access = TagAccess::Global;
    std::vector<Tag*> members; // containers only, in reading order

    // The name without its outer classes ("Inner").
    std::string_view ShortName() const;
    bool HasLocation() const { return !file.empty() && (!pattern.empty() || line > 0); }
};

// The locator of one tag line.
struct TagLocator {
    std::string pattern;
    int line = 0;
};

class TagsDatabase final : public TagKindSource {
public:
    TagsDatabase() = default;
    TagsDatabase(const TagsDatabase&) = delete;
    TagsDatabase& operator=(const TagsDatabase&) = delete;

    // Adds one tag of a kept kind read from a tags file. `scope` is the owning class's
    // qualified name ("" for none); for a container it qualifies the name, for an enumerator it
    // is the enumeration. Only an exact duplicate (same kind, name, owner, file and locator) is
    // dropped. Answers the tag, or nullptr when dropped or of a kind that is not kept.
    Tag* Add(TagType type, std::string_view name, std::string_view scope, std::string_view file,
             const TagLocator& locator, TagAccess access);
    // The container of that qualified name, created (with its missing outer classes) when
    // unknown.
    Tag* FindOrCreateContainer(const std::string& qualified, TagType type);
    const Tag* FindContainer(std::string_view qualified) const;

    // Class-like entries without a parent, in reading order.
    std::vector<const Tag*> TopClasses() const;
    // Functions, variables, defines and enumerations that belong to no class, in reading order.
    const std::vector<Tag*>& Globals() const { return m_globals; }
    // Every definition of a name (a short name, or a container's qualified name), in reading
    // order; entries only named by others (no file) are left out.
    std::vector<const Tag*> Lookup(std::string_view name) const;
    // The order of the tags tree: the top classes and the globals sorted by short name (ties in
    // reading order). Made once when reading ends, on the reading thread: sorting hundreds of
    // thousands of names on the main thread would stall the window. Empty until then.
    void SortForTree();
    bool SortedForTree() const { return m_sortedForTree; }
    const std::vector<const Tag*>& TreeTopClasses() const { return m_treeTopClasses; }
    const std::vector<const Tag*>& TreeGlobals() const { return m_treeGlobals; }
    // Every name that Lookup knows, sorted.
    std::vector<std::string> Names() const;
    size_t Size() const { return m_tags.size(); }

    TagWordKind KindOfWord(std::string_view word) const override;

    // The readable dump: "CTags dump...", the names, "CTags dump (details)...", one line per tag.
    std::string Dump() const;

private:
    Tag* NewTag(TagType type, std::string name, Tag* parent);
    void Index(Tag* tag);

    std::deque<Tag> m_tags;
    std::vector<Tag*> m_containers;
    std::unordered_map<std::string, Tag*> m_containerByName;
    std::vector<Tag*> m_globals;
    std::vector<const Tag*> m_treeTopClasses;
    std::vector<const Tag*> m_treeGlobals;
    bool m_sortedForTree = false;
    std::unordered_map<std::string, std::vector<Tag*>> m_byName;
    std::unordered_set<std::string> m_seen; // the keys of exact duplicates
};

} // namespace korv
