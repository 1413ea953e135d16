// The one-shot export as a process of its own: what "korvanel --export-html OUTPUT INPUT" runs,
// without the editor program around it, for export_html.py to time against the peer programs
// when no editor program is built (a build without Qt).
//
//     bench_export_html_command OUTPUT INPUT
#include "document/HtmlExportCommand.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT INPUT\n", argv[0]);
        return 2;
    }
    std::string message;
    int code = korv::ExportHtmlCommand(argv[1], argv[2], message);
    if (code != 0)
        std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}
