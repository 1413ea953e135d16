// The `korvanel` program: the one-shot commands that need neither a display nor Qt run here, in a
// process that never loads the Qt libraries (so that `--export-html` of a small file takes
// milliseconds); every other start is handed to the editor program beside it, `korvanel-editor`,
// with the same words, in the same process (exec).
#include "document/HtmlExportCommand.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The words the editor program answers itself, before any "--export-html" after them.
bool IsEditorSwitch(const char* word) {
    for (const char* name : {"--help", "--version", "--export-settings", "--import-settings"})
        if (std::strcmp(word, name) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0 && !IsEditorSwitch(argv[i]); ++i) {
        if (std::strcmp(argv[i], "--export-html") != 0)
            continue;
        if (i + 2 >= argc) {
            std::fprintf(stderr, "korvanel: --export-html needs an output and an input file name\n");
            return 2;
        }
        std::string message;
        const int code = korv::ExportHtmlCommand(argv[i + 1], argv[i + 2], message);
        if (code != 0)
            std::fprintf(stderr, "korvanel: %s\n", message.c_str());
        // The page is written and closed: the language tables need not be taken apart one by one.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    const std::string editor = korv::JoinPath(korv::ProgramFolder(), "korvanel-editor");
    // The editor's own name comes first, so that its crash reports name one program throughout.
    argv[0] = const_cast<char*>(editor.c_str());
    execv(editor.c_str(), argv);
    std::fprintf(stderr, "korvanel: cannot start the editor program %s: %s\n", editor.c_str(),
                 std::strerror(errno));
    return 127;
}
