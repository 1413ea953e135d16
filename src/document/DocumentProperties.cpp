/*
 * Computes the figures the document's properties show. CountDocument walks the line buffer once to
 * total characters, words and lines, and the three *Text functions turn those totals into
 * digit-grouped labels. DocumentPropertiesInfo gathers the path, size, file type, language and
 * modification time into a PropertiesInfo, and PropertiesText joins those fields into the block as
 * displayed.
 */
#include "document/DocumentProperties.h"

#include "document/CTextDoc.h"
#include "document/DocumentWriter.h"
#include "document/FileTimes.h"
#include "document/FileType.h"
#include "platform/Format.h"
#include "syntax/CLanguage.h"

#include <cerrno>
#include <sys/stat.h>

namespace korv {
namespace {

// A white-space test for the six C white-space characters that does not depend on the locale.
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

DocumentCounts CountDocument(const CTextDoc& doc) {
    DocumentCounts counts;
    const LineBuffer& buffer = doc.Buffer();
    const CLanguage* language = doc.Language();
    counts.lines = buffer.LineCount();
    for (int line = 0; line < buffer.LineCount(); ++line) {
        const std::string_view text = buffer.LineText(line);
        counts.chars += static_cast<long long>(text.size());
        // A line end is white space: a word never runs on into the next line.
        bool inWord = false;
        for (char c : text) {
            if (inWord) {
                inWord = !IsWhite(c);
            } else if (language ? language->IsWordStart(c) : !IsWhite(c)) {
                inWord = true;
                ++counts.words;
            }
        }
    }
    return counts;
}

std::string CharsText(const DocumentCounts& counts) {
    return GroupDigits(counts.chars) + " Chars";
}

std::string WordsText(const DocumentCounts& counts) {
    return GroupDigits(counts.words) + " Words";
}

std::string LinesText(const DocumentCounts& counts) {
    return GroupDigits(counts.lines) + " Lines";
}

PropertiesInfo DocumentPropertiesInfo(const CTextDoc& doc) {
    PropertiesInfo info;
    info.path = doc.PathName();
    // The byte count is computed from the buffer and the document's file type rather than taken
    // from the disk, so it reflects unsaved edits.
    const long long bytes = static_cast<long long>(DocumentTextSize(doc.Buffer(), doc.FileType()));
    info.size = StrFormat("%s bytes (%s lines)", GroupDigits(bytes).c_str(),
                          GroupDigits(doc.Buffer().LineCount()).c_str());
    if (doc.IsModified())
        info.size += " - modified";
    info.fileType = FileTypeName(doc.FileType());
    info.language = doc.LanguageDisplayName();
    struct stat file;
    // The modification time is chosen in this order: no path yet, an FTP document with no local
    // file to stat, then stat on the path, whose errno separates a missing file from other
    // failures.
    if (doc.PathName().empty())
        info.modified = "(not saved yet)";
    else if (doc.FtpConnection())
        info.modified = "not known (FTP file)";
    else if (::stat(doc.PathName().c_str(), &file) != 0)
        info.modified = errno == ENOENT || errno == ENOTDIR ? "(file not found)" : "(not known)";
    else
        info.modified =
            FormatFileTime(static_cast<int64_t>(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec);
    return info;
}

std::string PropertiesText(const PropertiesInfo& info) {
    // An empty path shows as "(none)", and every field ends with a newline, the last one included.
    return "Path: " + (info.path.empty() ? std::string("(none)") : info.path) + "\nSize: " + info.size +
           "\nFile type: " + info.fileType + "\nLanguage: " + info.language + "\nModified: " + info.modified +
           "\n";
}

} // namespace korv
