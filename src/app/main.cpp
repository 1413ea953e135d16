// The editor program: one-shot commands that need no display, then the windowed editor.
#include "app/MainFrame.h"
#include "platform/Trace.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* kUsage = "Usage: korvanel [options] [file]\n"
                     "  --help       show this text\n"
                     "  --version    show the version\n";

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
