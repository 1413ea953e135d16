// What the document's properties show: the character, word and line counts of its dialog, and the
// information block of the file properties command.
#pragma once

#include <string>

namespace korv {

class CTextDoc;

struct DocumentCounts {
    long long chars = 0; // the characters of the lines, line ends not counted
    long long words = 0;
    long long lines = 0;
};

// A word begins with a character that can start one (the language's word-start test, or any
// non-blank character without a language) and runs to the next white space, so punctuation does
// not split words.
DocumentCounts CountDocument(const CTextDoc& doc);
// "%d Chars", "%d Words", "%d Lines" with digit grouping.
std::string CharsText(const DocumentCounts& counts);
std::string WordsText(const DocumentCounts& counts);
std::string LinesText(const DocumentCounts& counts);

struct PropertiesInfo {
    std::string path;
    std::string size;     // "%s bytes (%s lines)", " - modified" appended while modified
    std::string fileType; // the file type's name
    std::string language; // the language's name, or "(none)"
    std::string modified; // the file's modification time, or why there is none
};
PropertiesInfo DocumentPropertiesInfo(const CTextDoc& doc);
// The block as shown: one "Label: value" line each.
std::string PropertiesText(const PropertiesInfo& info);

} // namespace korv
