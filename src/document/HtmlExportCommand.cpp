#include "document/HtmlExportCommand.h"

#include "document/CTextDoc.h"
#include "document/DocumentReader.h"
#include "document/HtmlExport.h"
#include "platform/Paths.h"
#include "platform/Trace.h"
#include "settings/Preferences.h"
#include "syntax/CLanguages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

// The start of every page the export writes: the head lines and the generator line naming us.
bool IsOurExport(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t got;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return false;
    std::string head(buffer, static_cast<size_t>(got));
    // Line ends may have been changed to CRLF by a copy through another system.
    std::string plain;
    for (char c : head)
        if (c != '\r')
            plain += c;
    if (plain.rfind("<html>\n<head>\n    <title>", 0) != 0)
        return false;
    static const std::string kTitleEnd = "</title>\n";
    static const std::string kGenerator = "    <meta name=\"generator\" content=\"Korvanel ";
    const size_t titleEnd = plain.find(kTitleEnd);
    return titleEnd != std::string::npos &&
           plain.compare(titleEnd + kTitleEnd.size(), kGenerator.size(), kGenerator) == 0;
}

// An output that would destroy a file the user did not get from the export: the input itself
// (whatever name or link reaches it), or an existing file that is not one of our pages.
bool RefuseOutput(const std::string& output, const std::string& input, std::string& message) {
    struct stat out;
    if (::stat(output.c_str(), &out) != 0)
        return false; // a new file; an unusable name is reported when it is created
    struct stat in;
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        message = "\"" + output + "\" is the input file \"" + input +
                  "\": nothing was written (the output comes first: --export-html OUTPUT INPUT)";
        return true;
    }
    if (S_ISREG(out.st_mode) && !IsOurExport(output)) {
        message = "\"" + output +
                  "\" exists and is not an HTML page written by this export: nothing was written "
                  "(remove it or choose another output name)";
        return true;
    }
    return false;
}

} // namespace

int ExportHtmlCommand(const std::string& output, const std::string& input, std::string& message) {
    message.clear();
    if (RefuseOutput(output, input, message))
        return 1;
    Prefs().Load();
    // Without syntax colouring no language is chosen, so the definitions need not be read.
    if (Prefs().UseSyntax())
        Languages().ReadAll(SyntaxFolder());

    CTextDoc doc;
    std::string error;
    if (!OpenDocumentFile(doc, input, &error)) {
        message = error;
        return 1;
    }
    ColourTable colours;
    for (int item = 0; item < kColourItemCount; ++item)
        colours[static_cast<size_t>(item)] = Prefs().ColourOf(item);
    const std::string title = FileNamePart(doc.PathName().empty() ? input : doc.PathName());
    Trace("Exporting %s (%d,%d)...(%d,%d) as %s to %s\n", input.c_str(), 0, 0, -1, -1, "HTML",
          output.c_str());
    if (!WriteHtmlExport(doc, output, title, colours, TEXTPOS{0, 0}, TEXTPOS{-1, -1}, &message))
        return 1;
    return 0;
}

} // namespace korv
