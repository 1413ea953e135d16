// The automation object on a real session bus of the test's own (dbus-daemon): a running editor
// opens files at their lines for another program and refuses what it cannot open; a second
// editor runs without the name; a call starts a registered editor through its activation file;
// registering and unregistering from the command line; a start without a bus.
#include "app/AutomationServer.h"
#include "app/KorvApp.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/ActivationFile.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "settings/SettingsKeys.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"
#include "support/QtSessionBus.h"
#include "view/CTextView.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace korv {
namespace {

using test::ActivatedTrace;
using test::EditorProgram;
using test::FileBytes;
using test::Outcome;
using test::QtEnvironment;
using test::RunToEnd;
using test::StartTestBus;
using test::WindowedEditorProgram;

std::string RemoteProgram() {
    return std::string(KORV_BINARY_DIR) + "/korvanel-remote";
}

std::vector<std::string> BatchStart(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {EditorProgram(), "-Batch", "-NoSplash"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A raw call with dbus-send, for what korvanel-remote never sends (an empty or relative path).
Outcome CallOpenDocument(const std::string& path, int line) {
    return RunToEnd("dbus-send",
                    {"--session", "--print-reply", "--dest=Korvanel.Application", "/Korvanel/Application",
                     "Korvanel.IKorvanel.OpenDocument", QString::fromStdString("string:" + path),
                     QStringLiteral("int32:%1").arg(line)});
}

// A user who answers a question only after the caller that caused it has gone.
class WaitingPrompter : public Prompter {
public:
    explicit WaitingPrompter(std::function<bool()> gone)
        : m_gone(std::move(gone)), m_previous(InstalledPrompter()) {
        SetPrompter(this);
    }
    ~WaitingPrompter() override { SetPrompter(m_previous); }
    PromptAnswer Ask(const PromptRequest& request) override {
        texts.push_back(request.text);
        goneBeforeAnswer = QTest::qWaitFor(m_gone, 60000);
        return PromptAnswer::No;
    }
    std::vector<std::string> texts;
    bool goneBeforeAnswer = false;

private:
    std::function<bool()> m_gone;
    Prompter* m_previous;
};

TEST(Automation, ARunningEditorOpensFilesAtTheirLinesAndRefusesWhatItCannotOpen) {
    ASSERT_TRUE(StartTestBus());
    // A name beyond ASCII travels as UTF-8, byte for byte.
    const std::string file = QtEnvironment::Scratch().File("caf\xc3\xa9 notes.txt");
    std::ofstream(file) << "one\ntwo\nthree\nfour\n";
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    ASSERT_NE(app.Automation(), nullptr);
    EXPECT_TRUE(app.Automation()->Serving());
    EXPECT_FALSE(FileExists(ActivationFilePath())); // a batch run never registers
    CMainFrame* frame = app.MainFrame();
    const size_t before = frame->Documents().size();

    // Lines count from 1 and are clamped to the document; the file's window is reused.
    struct Line {
        std::string argument;
        int caretLine; // counted from 0
    } lines[] = {{file + ":3", 2}, {file + ":99", 4}, {file + ":0", 0}, {file + ":2", 1}};
    for (const Line& c : lines) {
        Outcome call = RunToEnd(RemoteProgram(), {QString::fromStdString(c.argument)});
        EXPECT_EQ(call.exitCode, 0) << call.errors;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return frame->ActiveDocument() && frame->ActiveDocument()->PathName() == file &&
                       frame->ActiveView()->Cursor().line == c.caretLine;
            },
            20000))
            << c.argument;
    }
    EXPECT_EQ(frame->Documents().size(), before + 1);

    // What cannot be opened is refused on the call, and nothing opens.
    const std::string folder = QtEnvironment::Scratch().File("a folder");
    mkdir(folder.c_str(), 0700);
    const std::string fifo = QtEnvironment::Scratch().File("a pipe");
    mkfifo(fifo.c_str(), 0600);
    struct Refused {
        std::string path;
        std::string why;
    } refused[] = {
        {"", "No file name was given."},
        {"notes.txt", "\"notes.txt\" is not an absolute path."},
        {folder, "is a folder."},
        {fifo, "is not a regular file."},
        {"/dev/null", "is not a regular file."},
        {QtEnvironment::Scratch().File("no folder/new.txt"), "No such file or directory"},
    };
    for (const Refused& c : refused) {
        Outcome call = CallOpenDocument(c.path, 1);
        EXPECT_NE(call.exitCode, 0) << c.path;
        EXPECT_NE(call.errors.find("org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos)
            << call.errors;
        EXPECT_NE(call.errors.find(c.why), std::string::npos) << call.errors;
    }
    QTest::qWait(300);
    EXPECT_EQ(frame->Documents().size(), before + 1);

    // A missing file in a folder that exists is taken: the call answers at once, and the editor
    // asks about creating it afterwards, not while the caller waits.
    const std::string missing = QtEnvironment::Scratch().File("not yet.txt");
    QProcess caller;
    WaitingPrompter user([&] { return caller.state() == QProcess::NotRunning; });
    caller.start(QString::fromStdString(RemoteProgram()), {QString::fromStdString(missing + ":5")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !user.texts.empty(); }, 60000));
    EXPECT_TRUE(user.goneBeforeAnswer);
    EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();
    EXPECT_EQ(user.texts[0].rfind("The file \"" + missing + "\" does not exist.", 0), 0u) << user.texts[0];
    EXPECT_FALSE(FileExists(missing));
    app.ExitInstance(0);
}

TEST(Automation, ASecondEditorRunsWithoutTheNameAndTheHandOverStillWorks) {
    ASSERT_TRUE(StartTestBus());
    AppRegistry().WriteNumber(RegistryHive::CurrentUser, kPreferencesKey, "SingleInstance", 1);
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    ASSERT_NE(app.Automation(), nullptr);
    CMainFrame* frame = app.MainFrame();

    // Ctrl held: an editor of its own, which finds the name taken and runs on without it.
    const std::string trace = QtEnvironment::Scratch().File("second-trace.txt");
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    environment.insert("KORVANEL_KEYS", "ctrl");
    environment.insert("KORVANEL_TRACE", QString::fromStdString(trace));
    second.setProcessEnvironment(environment);
    second.start(QString::fromStdString(EditorProgram()), {"-Batch", "-NoSplash"});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return FileBytes(trace).find("Started in") != std::string::npos; }, 60000));
    EXPECT_NE(FileBytes(trace).find("this editor does not serve automation"), std::string::npos)
        << FileBytes(trace);
    EXPECT_EQ(second.state(), QProcess::Running);
    second.kill();
    second.waitForFinished(5000);

    // The first still serves.
    const std::string file = QtEnvironment::Scratch().File("for the first.txt");
    std::ofstream(file) << "a\nb\n";
    Outcome call = RunToEnd(RemoteProgram(), {QString::fromStdString(file + ":2")});
    EXPECT_EQ(call.exitCode, 0) << call.errors;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frame->ActiveDocument() && frame->ActiveDocument()->PathName() == file; }, 20000));

    // A start that hands its file over still does, with the name held by the first.
    const std::string handed = QtEnvironment::Scratch().File("handed.txt");
    std::ofstream(handed) << "x\n";
    Outcome handOver = RunToEnd(EditorProgram(), {"-Batch", "handed.txt"});
    EXPECT_EQ(handOver.exitCode, 0) << handOver.errors;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frame->ActiveDocument() && frame->ActiveDocument()->PathName() == handed; }, 20000));
    app.ExitInstance(0);
}

TEST(Automation, ACallStartsTheRegisteredEditorThroughItsActivationFile) {
    ASSERT_TRUE(StartTestBus());
    Outcome registered = RunToEnd(EditorProgram(), {"-Batch", "-Register"});
    EXPECT_EQ(registered.exitCode, 0) << registered.errors;
    EXPECT_NE(registered.errors.find("Automation registered successfully"), std::string::npos)
        << registered.errors;
    // The file names the windowed editor itself (the program `korvanel` hands a start to).
    EXPECT_EQ(FileBytes(ActivationFilePath()), "[D-BUS Service]\nName=Korvanel.Application\nExec='" +
                                                   WindowedEditorProgram() + "' -Automation\n");

    const std::string file = QtEnvironment::Scratch().File("started for this.txt");
    std::ofstream(file) << "1\n2\n3\n4\n5\n";
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    EXPECT_FALSE(bus->isServiceRegistered(kAutomationBusName).value());
    Outcome call = RunToEnd(RemoteProgram(), {QString::fromStdString(file + ":4")});
    EXPECT_EQ(call.exitCode, 0) << call.errors;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return FileBytes(ActivatedTrace()).find("Opened " + file + " at line 4") != std::string::npos;
        },
        60000))
        << FileBytes(ActivatedTrace());
    EXPECT_NE(FileBytes(ActivatedTrace()).find("Command line: " + WindowedEditorProgram() + " -Automation"),
              std::string::npos);

    // The started editor is the bus's child, not ours: it ends through its process id.
    QDBusReply<uint> pid = bus->servicePid(kAutomationBusName);
    ASSERT_TRUE(pid.isValid());
    ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !bus->isServiceRegistered(kAutomationBusName).value(); }, 20000));
}

TEST(Automation, TheBusStartsAProgramWhosePathNeedsQuoting) {
    ASSERT_TRUE(StartTestBus());
    const std::string folder = QtEnvironment::Scratch().File("it's $HOME \"q\" \\s\t#1");
    mkdir(folder.c_str(), 0700);
    const std::string program = JoinPath(folder, "run me");
    const std::string marker = QtEnvironment::Scratch().File("started-with.txt");
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << marker << "'\n";
    chmod(program.c_str(), 0755);
    std::string error;
    ASSERT_TRUE(WriteActivationFile(program, &error)) << error;
    // The program never takes the name, so the call fails; the bus has started it all the same.
    RunToEnd("dbus-send", {"--session", "--print-reply", "--reply-timeout=3000",
                           "--dest=Korvanel.Application", "/", "org.freedesktop.DBus.Peer.Ping"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileExists(marker); }, 20000));
    EXPECT_EQ(FileBytes(marker), program + "\n-Automation\n");
    EXPECT_TRUE(RemoveActivationFile(&error)) << error;
}

TEST(Automation, UnregisterSucceedsTwiceAndReportsARealFailure) {
    EXPECT_EQ(RunToEnd(EditorProgram(), {"-Batch", "-Register"}).exitCode, 0);
    ASSERT_TRUE(FileExists(ActivationFilePath()));
    for (int time = 0; time < 2; ++time) {
        Outcome run = RunToEnd(EditorProgram(), {"-Batch", "-Unregister"});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.errors.find("Automation unregistered successfully"), std::string::npos) << run.errors;
        EXPECT_FALSE(FileExists(ActivationFilePath()));
    }
    // Something that cannot be removed in its place is a failure, said as one.
    ASSERT_EQ(mkdir(ActivationFilePath().c_str(), 0700), 0);
    Outcome run = RunToEnd(EditorProgram(), {"-Batch", "-Unregister"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("Cannot unregister automation"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("unregistered successfully"), std::string::npos) << run.errors;
    rmdir(ActivationFilePath().c_str());
}

TEST(Automation, WithoutABusTheEditorStartsAndSaysSoOnce) {
    // The environment names a bus that is not there.
    const std::string created = QtEnvironment::Scratch().File("made anyway.txt");
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    editor.setProcessEnvironment(environment);
    editor.start(QString::fromStdString(EditorProgram()),
                 {"-Batch", "-NoSplash", QString::fromStdString(created)});
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileExists(created); }, 60000));
    QTest::qWait(300);
    editor.kill();
    editor.waitForFinished(5000);
    const std::string errors = editor.readAllStandardError().toStdString();
    const std::string line = "korvanel: no D-Bus session bus (";
    const size_t first = errors.find(line);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_NE(errors.find(": automation is off\n", first), std::string::npos) << errors;
    EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << errors;
}

TEST(Automation, StartsRegisterQuietlyUnlessToldNotToAndAnActivatedStartOpensNothing) {
    ScriptedPrompter prompts; // nothing may be asked or shown
    {
        // Started by the bus: no workspace, no new document; the caller says what to open.
        CKorvApp app;
        ASSERT_TRUE(app.InitInstance({EditorProgram(), "-NoSplash", "-Automation"}));
        EXPECT_TRUE(app.MainFrame()->Documents().empty());
        EXPECT_TRUE(FileExists(ActivationFilePath())); // registered quietly at start-up
        app.ExitInstance(0);
    }
    std::string error;
    ASSERT_TRUE(RemoveActivationFile(&error)) << error;
    {
        CKorvApp app;
        ASSERT_TRUE(app.InitInstance({EditorProgram(), "-NoSplash", "-NoAutomation"}));
        EXPECT_EQ(app.MainFrame()->Documents().size(), 1u);
        EXPECT_FALSE(FileExists(ActivationFilePath()));
        EXPECT_EQ(app.Automation(), nullptr);
        app.ExitInstance(0);
    }
    EXPECT_TRUE(prompts.Texts().empty());
}

} // namespace
} // namespace korv
