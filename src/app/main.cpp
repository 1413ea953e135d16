// The editor program: one-shot commands that need no display, then the windowed editor.
#include "app/KorvApp.h"
#include "document/HtmlExportCommand.h"
#include "platform/CrashReport.h"
#include "platform/Registry.h"
#include "platform/RegistryText.h"
#include "platform/Trace.h"
#include "ui/BatchMode.h"
#include "ui/CrashDialog.h"
#include "ui/FirstPaintProbe.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Printed verbatim by --help, which ends the program before any display check.
const char* kUsage = "Usage: korvanel [options] [file]\n"
                     "  -NoSplash               start without the splash window\n"
                     "  -macro NAME             run the macro NAME once the editor has started\n"
                     "  -NoAutomation           do not register or serve the automation object\n"
                     "                          (Korvanel.Application on the D-Bus session bus)\n"
                     "  -Register               register the automation server (a D-Bus activation\n"
                     "                          file in the user's data folder), then stop\n"
                     "  -Unregister             remove the automation server's registration, then stop\n"
                     "  -Automation             started by the bus for a call: no workspace, no new\n"
                     "                          document\n"
                     "  -Batch                  unattended: every question is printed to standard error\n"
                     "                          and takes its default answer (no display needed)\n"
                     "  --help                  show this text\n"
                     "  --version               show the version\n"
                     "  --                      the words after it are file names, even those\n"
                     "                          starting with \"-\"\n"
                     "  --export-settings FILE  write every setting to FILE as .reg-style text (- for\n"
                     "                          standard output), then stop\n"
                     "  --import-settings FILE  merge the settings of such a FILE into the store, then\n"
                     "                          stop: its values replace those of the same name, and only\n"
                     "                          [-KEY] and \"name\"=- delete; a file with a bad line\n"
                     "                          changes nothing\n"
                     "  --export-html OUT IN    write the file IN, coloured as the editor shows it, as the\n"
                     "                          HTML page OUT, then stop\n"
                     "A second start hands its file to the running editor when \"SingleInstance\" is on\n"
                     "or Shift is held; holding Ctrl always starts a new editor.\n";

// The one-shot settings commands: they need no display. Answers the exit code, or -1 when the
// argument is not one of them.
int RunSettingsCommand(int argc, char** argv, int& i) {
    // Both settings commands share the argument check and the opening of the store; only the final
    // call differs.
    bool exporting = std::strcmp(argv[i], "--export-settings") == 0;
    if (!exporting && std::strcmp(argv[i], "--import-settings") != 0)
        return -1;
    // Exit code 2 means a usage error, 1 a failed open, export or import, and 0 success.
    if (i + 1 >= argc) {
        std::fprintf(stderr, "korvanel: %s needs a file name\n", argv[i]);
        return 2;
    }
    const char* file = argv[++i];
    std::string error;
    // When the store cannot be opened, `ok` is false and the message printed is whatever Open
    // wrote to `error`.
    std::unique_ptr<korv::Registry> store = korv::Registry::Open(korv::Registry::DefaultPath(), &error);
    bool ok = store && (exporting ? korv::ExportSettingsFile(*store, file, &error)
                                  : korv::ImportSettingsFile(*store, file, &error));
    if (!ok) {
        std::fprintf(stderr, "korvanel: %s: %s\n", file, error.c_str());
        return 1;
    }
    return 0;
}

// "--export-html OUTPUT INPUT": needs no display. Answers the exit code, or -1 when the argument
// is not this command.
int RunExportHtmlCommand(int argc, char** argv, int i) {
    if (std::strcmp(argv[i], "--export-html") != 0)
        return -1;
    // Both names must follow: with argv = {korvanel, --export-html, out.html} and i = 1, i + 2 = 3
    // is not below argc = 3, so it answers 2.
    if (i + 2 >= argc) {
        std::fprintf(stderr, "korvanel: --export-html needs an output and an input file name\n");
        return 2;
    }
    std::string message;
    // The command's own exit code is passed through, and its message is printed only when that
    // code is not 0.
    int code = korv::ExportHtmlCommand(argv[i + 1], argv[i + 2], message);
    if (code != 0)
        std::fprintf(stderr, "korvanel: %s\n", message.c_str());
    return code;
}

// A non-empty QT_QPA_PLATFORM counts as a display because Qt then loads that platform plugin (for
// example offscreen) instead of needing X11 or Wayland.
bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool HasSwitch(int argc, char** argv, std::initializer_list<const char*> names) {
    // Matching ignores case, so -batch and -BATCH count, and the scan stops at "--" so that a file
    // named like a switch is not taken for one.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        for (const char* name : names)
            if (strcasecmp(argv[i], name) == 0)
                return true;
    return false;
}

// For testing the crash report on the real program: KORVANEL_CRASH_TEST=segv (or abort) makes
// the editor fault on purpose once it has started.
void ScheduleTestCrash() {
    const char* kind = std::getenv("KORVANEL_CRASH_TEST");
    if (!kind || !*kind)
        return;
    std::string how = kind;
    // A zero-delay single shot fires on the event loop's first pass, so the fault happens in an
    // editor that has already started.
    QTimer::singleShot(0, [how] {
        if (how == "abort") {
            std::raise(SIGABRT);
        } else {
            // Any other non-empty value writes through a low invalid address to raise a
            // segmentation fault.
            volatile uintptr_t address = 0x10;
            *reinterpret_cast<volatile int*>(address) = 1;
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    // Taken first so the first-paint probe measures from the top of main.
    const auto started = std::chrono::steady_clock::now();
    // After "--" every word is a file name, even one spelled like a command.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Korvanel %s\n", KORV_VERSION);
            return 0;
        }
        // Each one-shot command answers -1 when argv[i] is not its name, so the scan moves on; any
        // other code ends the program before Qt starts.
        int code = RunExportHtmlCommand(argc, argv, i);
        if (code >= 0)
            return code;
        code = RunSettingsCommand(argc, argv, i);
        if (code >= 0)
            return code;
    }
    // `arguments` is a copy, so -Batch can be inserted below without touching argv, which
    // QApplication still receives unchanged.
    bool batch = HasSwitch(argc, argv, {"-Batch"});
    std::vector<std::string> arguments(argv, argv + argc);
    // Registering and unregistering need no window: without a display their message is printed.
    if (!batch && !HasDisplay() &&
        HasSwitch(argc, argv, {"-Register", "-Regserver", "-Unregister", "-Unregserver"})) {
        // Inserted at index 1, right after the program name and ahead of the user's words.
        batch = true;
        arguments.insert(arguments.begin() + 1, "-Batch");
    }
    // A batch run needs no screen: without one it draws off screen.
    if (batch && !HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Checked again after the setenv above: a batch run now passes, and only an interactive run
    // without a screen stops here with code 2.
    if (!HasDisplay()) {
        std::fputs("korvanel: no display to open the editor's window on.\n"
                   "Set DISPLAY (an X server, for example Xvfb) or WAYLAND_DISPLAY, or run with\n"
                   "-Batch (or QT_QPA_PLATFORM=offscreen) for an unattended run.\n",
                   stderr);
        return 2;
    }
    // Constructed only after the display checks, because a GUI application with no usable platform
    // could not start.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvanel");
    QApplication::setApplicationVersion(KORV_VERSION);
    // A run of exactly "korvanel --crash-report FILE" only shows that report and exits without
    // starting the editor; fromLocal8Bit keeps the system's file name encoding.
    if (argc == 3 && std::strcmp(argv[1], "--crash-report") == 0)
        return korv::ShowCrashReportFile(QString::fromLocal8Bit(argv[2]));

    korv::Trace("Korvanel %s starting\n", KORV_VERSION);
    korv::CKorvApp korvApp;
    // Only interactive runs register this executable's own path as the program for the crash
    // dialog.
    if (!batch)
        korv::CrashHandler::SetDialogProgram(QApplication::applicationFilePath().toStdString());
    // A failed start returns the app's exit code without entering the event loop, so the test
    // crash and the paint probe are never set up.
    if (!korvApp.InitInstance(arguments))
        return korvApp.ExitCode();
    ScheduleTestCrash();
    korv::FirstPaintProbe::InstallIfAsked(started);
    int result = app.exec();
    // ExitInstance receives the event loop's result and answers the process's final exit code.
    return korvApp.ExitInstance(result);
}
