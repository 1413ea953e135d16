// The editor program: one-shot commands that need no display, then the windowed editor.
#include "app/MainFrame.h"
#include "platform/Registry.h"
#include "platform/RegistryText.h"
#include "platform/Trace.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char* kUsage = "Usage: korvanel [options] [file]\n"
                     "  --help                  show this text\n"
                     "  --version               show the version\n"
                     "  --export-settings FILE  write every setting to FILE as .reg-style text (- for\n"
                     "                          standard output), then stop\n"
                     "  --import-settings FILE  read settings from such a FILE, replacing the keys it\n"
                     "                          names, then stop; a file with a bad line changes nothing\n";

// The one-shot settings commands: they need no display. Answers the exit code, or -1 when the
// argument is not one of them.
int RunSettingsCommand(int argc, char** argv, int& i) {
    bool exporting = std::strcmp(argv[i], "--export-settings") == 0;
    if (!exporting && std::strcmp(argv[i], "--import-settings") != 0)
        return -1;
    if (i + 1 >= argc) {
        std::fprintf(stderr, "korvanel: %s needs a file name\n", argv[i]);
        return 2;
    }
    const char* file = argv[++i];
    std::string error;
    std::unique_ptr<korv::Registry> store = korv::Registry::Open(korv::Registry::DefaultPath(), &error);
    bool ok = store && (exporting ? korv::ExportSettingsFile(*store, file, &error)
                                  : korv::ImportSettingsFile(*store, file, &error));
    if (!ok) {
        std::fprintf(stderr, "korvanel: %s: %s\n", file, error.c_str());
        return 1;
    }
    return 0;
}

bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Korvanel %s\n", KORV_VERSION);
            return 0;
        }
        int code = RunSettingsCommand(argc, argv, i);
        if (code >= 0)
            return code;
    }
    if (!HasDisplay()) {
        std::fputs("korvanel: no display to open the editor's window on.\n"
                   "Set DISPLAY (an X server, for example Xvfb) or WAYLAND_DISPLAY, or run with\n"
                   "QT_QPA_PLATFORM=offscreen for an unattended run.\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvanel");
    korv::Trace("Korvanel %s starting\n", KORV_VERSION);
    korv::CMainFrame frame;
    frame.show();
    return app.exec();
}
