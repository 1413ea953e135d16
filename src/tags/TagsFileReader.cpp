/*
 * Turns ctags-format lines into TagsDatabase entries. Each line is split into name, file, locator,
 * kind letter and key:value fields; the file's language picks the kind table, and the kind picks
 * which field names the owning scope. ReadTagsText and ReadTagsFile split their input on newlines
 * and pass every line to AddTagLine, ignoring its answer, so a bad line is skipped without
 * stopping the rest; ReadTagsFile also sorts the tree order at the end.
 */
#include "tags/TagsFileReader.h"

#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"

#include <cstdio>

namespace korv {

TagLanguageMap::TagLanguageMap(const CLanguages& languages) {
    // map::emplace leaves an existing key untouched, so for an extension listed twice the first
    // language in All's order wins.
    for (const auto& language : languages.All())
        for (const std::string& ext : language->Extensions())
            Add(ext, language->Name());
}

void TagLanguageMap::Add(const std::string& extOrName, const std::string& language) {
    m_byExtension.emplace(extOrName, language);
}

const std::string& TagLanguageMap::LanguageOfFile(std::string_view path) const {
    // A static empty string, so a reference can be answered when no language matches.
    static const std::string none;
    const size_t slash = path.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string_view::npos) {
        // The extension starts at the last dot and keeps it, so "x.tar.gz" looks up ".gz"; keys
        // compare case-sensitively.
        if (const auto it = m_byExtension.find(base.substr(dot)); it != m_byExtension.end())
            return it->second;
    }
    // Reached also when the extension is unknown, so a name such as "Makefile" can still match.
    if (const auto it = m_byExtension.find(base); it != m_byExtension.end())
        return it->second;
    return none;
}

bool SplitTagLine(std::string_view line, TagLine& out) {
    // Trailing CR is removed too, so lines from CRLF files parse.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.empty() || line[0] == '!')
        return false;
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos || tab1 == 0)
        return false;
    out.name = line.substr(0, tab1);
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || tab2 == tab1 + 1)
        return false;
    out.file = line.substr(tab1 + 1, tab2 - tab1 - 1);
    size_t pos = tab2 + 1;
    out.locator = TagLocator{};
    if (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
        long number = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
            number = number * 10 + (line[pos] - '0');
            // The cap keeps the value within int before the cast; a line number of 0 is refused
            // below.
            if (number > 100000000)
                return false;
            ++pos;
        }
        if (number <= 0)
            return false;
        out.locator.line = static_cast<int>(number);
    } else if (pos < line.size() && line[pos] == '/') {
        // The pattern ends at the first "/" that the generator did not escape; it escapes "/"
        // and "\" with a backslash, so a backslash always takes the next character with it.
        size_t end = pos + 1;
        // A backslash skips two characters, so in "/^a\/b$/" the escaped slash does not end the
        // pattern; skipping may step past the end, which the next test treats as truncated.
        while (end < line.size() && line[end] != '/')
            end += line[end] == '\\' ? 2 : 1;
        if (end >= line.size())
            return false;
        // The slashes are kept; TagPatternToRegex strips them.
        out.locator.pattern = std::string(line.substr(pos, end - pos + 1));
        pos = end + 1;
    } else {
        return false; // a backward search, or no locator at all
    }
    if (line.substr(pos, 2) != ";\"")
        return false;
    pos += 2;
    if (pos >= line.size() || line[pos] != '\t')
        return false;
    ++pos;
    size_t fieldEnd = line.find('\t', pos);
    std::string_view kindField =
        line.substr(pos, fieldEnd == std::string_view::npos ? std::string_view::npos : fieldEnd - pos);
    // The kind is either bare ("f") or "kind:f"; a longer value such as "kind:function" fails the
    // size test.
    if (kindField.substr(0, 5) == "kind:")
        kindField.remove_prefix(5);
    if (kindField.size() != 1 || kindField[0] == ':')
        return false;
    out.kind = kindField[0];
    out.fields.clear();
    while (fieldEnd != std::string_view::npos) {
        pos = fieldEnd + 1;
        fieldEnd = line.find('\t', pos);
        const std::string_view field =
            line.substr(pos, fieldEnd == std::string_view::npos ? std::string_view::npos : fieldEnd - pos);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        // Fields without a colon or with an empty key are skipped, and for a repeated key emplace
        // keeps the first. The views point into the line, so out is usable only while that text
        // lives.
        out.fields.emplace(field.substr(0, colon), field.substr(colon + 1));
    }
    return true;
}

namespace {

std::string_view Field(const TagLine& tag, std::string_view key) {
    const auto it = tag.fields.find(key);
    return it == tag.fields.end() ? std::string_view() : it->second;
}

} // namespace

bool AddTagLine(std::string_view line, const TagLanguageMap& languages, TagsDatabase& db) {
    TagLine tag;
    if (!SplitTagLine(line, tag))
        return false;
    // An unknown file gives "", which TagTypeFor maps to None, so its tags are dropped.
    const std::string& language = languages.LanguageOfFile(tag.file);
    const TagType type = TagTypeFor(language, tag.kind);
    if (!IsKeptTagType(type))
        return false;
    std::string_view scope;
    switch (type) {
    case TagType::Class:
    case TagType::Struct:
    case TagType::Enumeration:
        // A nested container is named by its outer class; one inside a namespace is shown
        // under the namespace, as its members' "class" fields name it that way.
        scope = Field(tag, "class");
        if (scope.empty())
            scope = Field(tag, "struct");
        if (scope.empty())
            scope = Field(tag, "namespace");
        break;
    case TagType::Enumerator:
        scope = Field(tag, "enum");
        break;
    case TagType::Define:
        break;
    default:
        // A function or variable with no class is global.
        scope = Field(tag, "class");
        if (scope.empty())
            scope = Field(tag, "struct");
        break;
    }
    // An absent access field gives an empty view and therefore Global.
    return db.Add(type, tag.name, scope, tag.file, tag.locator, TagAccessFromText(Field(tag, "access"))) !=
           nullptr;
}

void ReadTagsText(std::string_view text, const TagLanguageMap& languages, TagsDatabase& db) {
    while (!text.empty()) {
        // With no newline left, substr takes the rest of the text as the last line.
        const size_t end = text.find('\n');
        AddTagLine(text.substr(0, end), languages, db);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

std::unique_ptr<TagsDatabase> ReadTagsFile(const std::string& path, const TagLanguageMap& languages) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    auto db = std::make_unique<TagsDatabase>();
    std::string line;
    char buffer[65536];
    size_t got;
    // Lines can cross 64 KiB reads, so a partial line collects in `line` until its newline
    // arrives. A read error ends the loop like end of file, and the tags read so far are returned.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        std::string_view chunk(buffer, got);
        while (!chunk.empty()) {
            const size_t end = chunk.find('\n');
            if (end == std::string_view::npos) {
                line.append(chunk);
                break;
            }
            line.append(chunk.substr(0, end));
            AddTagLine(line, languages, *db);
            line.clear();
            chunk.remove_prefix(end + 1);
        }
    }
    // The last line when the file does not end in a newline.
    if (!line.empty())
        AddTagLine(line, languages, *db);
    std::fclose(file);
    // Sorted here, before the database is handed back to the caller.
    db->SortForTree();
    return db;
}

} // namespace korv
