// Reads a tags file written by ctags into a TagsDatabase, one line at a time: a malformed line is
// skipped on its own. The language of each tag's file, which picks its kind table, comes from
// our syntax definitions' extensions (a snapshot, so the worker thread reads no shared state).
#pragma once

#include "tags/TagsDatabase.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace korv {

class CLanguages;

// Extension (".c", with its dot and case) or whole file name ("Makefile") to language name.
class TagLanguageMap {
public:
    TagLanguageMap() = default;
    // Every extension of every language; the first language listing one wins, as in the
    // collection's own lookup.
    explicit TagLanguageMap(const CLanguages& languages);
    void Add(const std::string& extOrName, const std::string& language);
    // The language of a file by its extension, else by its whole name; "" when none knows it.
    const std::string& LanguageOfFile(std::string_view path) const;

private:
    std::map<std::string, std::string, std::less<>> m_byExtension;
};

// One line of a tags file, split. Answers false for a line that holds no usable tag (a
// comment, a "!_TAG" header, a malformed or truncated line, a backward search).
struct TagLine {
    std::string_view name, file;
    TagLocator locator;
    char kind = 0;
    std::map<std::string_view, std::string_view, std::less<>> fields;
};
bool SplitTagLine(std::string_view line, TagLine& out);

// Adds the tag of one line (skipped when malformed, or of a kind not kept for its language).
// Answers whether a tag was added.
bool AddTagLine(std::string_view line, const TagLanguageMap& languages, TagsDatabase& db);
// Every line of a text.
void ReadTagsText(std::string_view text, const TagLanguageMap& languages, TagsDatabase& db);
// The file "tags" of a folder or any tags file; nullptr when it cannot be opened.
std::unique_ptr<TagsDatabase> ReadTagsFile(const std::string& path, const TagLanguageMap& languages);

} // namespace korv
