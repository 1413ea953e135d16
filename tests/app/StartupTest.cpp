// The application: start-up, a second start handing over to the first (a real second process),
// the macro request after start-up, closing with a modified document, and the crash report of
// the real program.
#include "app/InstanceServer.h"
#include "app/KorvApp.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/LocalChannel.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/RuntimeFolder.h"
#include "settings/Preferences.h"
#include "settings/SettingsKeys.h"
#include "support/QtEnvironment.h"

#include "platform/HandOver.h"
#include "platform/InstanceLock.h"

#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace korv {
namespace {

using test::EditorProgram;
using test::QtEnvironment;

std::vector<std::string> BatchStart(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {EditorProgram(), "-Batch", "-NoSplash"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void SetSingleInstance(bool on) {
    AppRegistry().WriteNumber(RegistryHive::CurrentUser, kPreferencesKey, "SingleInstance", on ? 1 : 0);
}

// A second editor process; its output is kept for the checks.
struct SecondStart {
    QProcess process;
    explicit SecondStart(const QStringList& args, const QString& keys = QString()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!keys.isEmpty())
            environment.insert("KORVANEL_KEYS", keys);
        // The first editor lives in this test program; the second must not report its leaks
        // as a failure of the hand-over.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(QtEnvironment::Scratch().Path()));
        process.start(QString::fromStdString(EditorProgram()), args);
    }
    // Runs this program's events (so the first editor answers) until the second has ended.
    bool Ended(int ms = 60000) {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
    }
    ~SecondStart() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

TEST(Startup, SecondStartHandsItsFileToTheFirstAndEnds) {
    SetSingleInstance(true);
    std::string file = QtEnvironment::Scratch().File("handed over.txt");
    std::ofstream(file) << "one\ntwo\n";
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    EXPECT_TRUE(app.FirstInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_EQ(frame->Documents().size(), 1u); // the new empty document of a plain first start
    EXPECT_FALSE(app.InstanceSocket().empty());

    // A relative name: the running editor gets it made absolute against the second's folder.
    SecondStart second({"-Batch", "handed over.txt"});
    ASSERT_TRUE(second.Ended()) << second.process.readAllStandardError().toStdString();
    EXPECT_EQ(second.process.exitCode(), 0);
    ASSERT_EQ(frame->Documents().size(), 2u);
    EXPECT_EQ(frame->ActiveDocument()->PathName(), file);

    // Quotes and blanks in a name, and a name that starts with "-" after "--", arrive exactly.
    std::string odd = QtEnvironment::Scratch().File("-it's \"q\" 2.txt");
    std::ofstream(odd) << "odd\n";
    SecondStart quoted({"-Batch", "--", "-it's \"q\" 2.txt"});
    ASSERT_TRUE(quoted.Ended());
    EXPECT_EQ(quoted.process.exitCode(), 0) << quoted.process.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Documents().size() == 3; }, 20000));
    EXPECT_EQ(frame->ActiveDocument()->PathName(), odd);

    // Without a file the second start only brings the editor forward.
    frame->showMinimized();
    SecondStart plain({"-Batch"});
    ASSERT_TRUE(plain.Ended());
    EXPECT_EQ(plain.process.exitCode(), 0);
    EXPECT_EQ(frame->Documents().size(), 3u);
    EXPECT_FALSE(frame->isMinimized());
    app.ExitInstance(0);
}

// A user who takes their time: each question runs its own event loop (as a dialog does) for a
// while before it is answered No, and what was asked is kept.
class SlowPrompter : public Prompter {
public:
    explicit SlowPrompter(int ms) : m_ms(ms), m_previous(InstalledPrompter()) { SetPrompter(this); }
    ~SlowPrompter() override { SetPrompter(m_previous); }
    PromptAnswer Ask(const PromptRequest& request) override {
        texts.push_back(request.text);
        QEventLoop loop;
        QTimer::singleShot(m_ms, &loop, &QEventLoop::quit);
        loop.exec();
        return request.buttons == PromptButtons::YesNo ? PromptAnswer::No : request.DefaultAnswer();
    }
    std::vector<std::string> texts;

private:
    int m_ms;
    Prompter* m_previous;
};

TEST(Startup, ASecondStartThatIsNotOpenedEndsNonZeroAndTheEditorLivesOn) {
    SetSingleInstance(true);
    SlowPrompter user(1500);
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    CMainFrame* frame = app.MainFrame();
    ASSERT_EQ(frame->Documents().size(), 1u);
    // Connections time out well inside the user's thinking time: the test-connect of the second
    // start's search, finished long before, must not come back to haunt the editor.
    app.Server()->SetConnectionTimeout(300);
    std::string folder = QtEnvironment::Scratch().File("a folder");
    mkdir(folder.c_str(), 0700);
    std::string missing = QtEnvironment::Scratch().File("not there.txt");
    struct Case {
        std::string file;
        std::string asked; // the start of the question the running editor asks, or ""
    } cases[] = {
        {missing, "The file \"" + missing + "\" does not exist."}, // the user says No after a while
        {folder, ""},                                              // cannot be opened
    };
    for (const Case& c : cases) {
        user.texts.clear();
        SecondStart second({"-Batch", QString::fromStdString(c.file)});
        ASSERT_TRUE(second.Ended()) << c.file;
        QTest::qWait(1800); // past the timeout of every connection, and the editor's own report
        EXPECT_EQ(second.process.exitCode(), 1) << c.file;
        std::string errors = second.process.readAllStandardError().toStdString();
        EXPECT_NE(errors.find("korvanel: the running editor did not open \"" + c.file + "\""),
                  std::string::npos)
            << errors;
        if (!c.asked.empty()) {
            ASSERT_FALSE(user.texts.empty()) << c.file;
            EXPECT_EQ(user.texts[0].rfind(c.asked, 0), 0u) << user.texts[0];
        }
        EXPECT_EQ(frame->Documents().size(), 1u) << c.file;
        EXPECT_EQ(app.Server()->OpenConnections(), 0u) << c.file;
        EXPECT_FALSE(FileExists(missing));
    }
    // The editor still takes a file afterwards, and answers before it opens it.
    std::string file = QtEnvironment::Scratch().File("after.txt");
    std::ofstream(file) << "x\n";
    SecondStart last({"-Batch", QString::fromStdString(file)});
    ASSERT_TRUE(last.Ended());
    EXPECT_EQ(last.process.exitCode(), 0) << last.process.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->Documents().size() == 2; }, 20000));
    app.ExitInstance(0);
}

TEST(Startup, ASecondStartGivingUpOnAnEditorStillStartingSaysWhy) {
    // The first editor is still starting (showing a question, say): it holds the start-up lock.
    InstanceLock starting;
    ASSERT_TRUE(starting.Acquire(RuntimeFolder(), kStartupLockName, true, 0));
    SecondStart second({"-Batch", "-NoSplash"});
    ASSERT_TRUE(second.Ended(kStartupLockWaitMs + 40000));
    EXPECT_EQ(second.process.exitCode(), 1);
    std::string errors = second.process.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("korvanel: another Korvanel is still starting"), std::string::npos) << errors;
}

TEST(Startup, RecordsWithAnotherIdentifierAreIgnored) {
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    CMainFrame* frame = app.MainFrame();
    std::string file = QtEnvironment::Scratch().File("foreign.txt");
    std::ofstream(file) << "x";
    // A client that connects and says nothing, then one with a foreign record: the editor answers
    // the second with 0 and opens nothing.
    int answer = -1;
    std::atomic<bool> done{false};
    std::thread client([&] {
        int silent = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", app.InstanceSocket().c_str());
        connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address);
        close(silent);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::string record = EncodeHandOver("korvanel " + file, 0x12345678);
            send(fd, record.data(), record.size(), MSG_NOSIGNAL);
            char byte = 0;
            if (recv(fd, &byte, 1, 0) == 1)
                answer = byte;
        }
        close(fd);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    client.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(frame->Documents().size(), 1u);
    // The editor still takes a proper record afterwards.
    bool processed = false;
    std::thread second([&] { SendHandOver(app.InstanceSocket(), "korvanel " + file, 20000, &processed); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->Documents().size() == 2; }, 20000));
    second.join();
    EXPECT_TRUE(processed);
    app.ExitInstance(0);
}

TEST(Startup, ShiftHandsOverAndCtrlStartsAnotherEditor) {
    SetSingleInstance(false);
    std::string file = QtEnvironment::Scratch().File("shifted.txt");
    std::ofstream(file) << "x";
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    CMainFrame* frame = app.MainFrame();

    SecondStart shifted({"-Batch", QString::fromStdString(file)}, "shift");
    ASSERT_TRUE(shifted.Ended());
    ASSERT_EQ(frame->Documents().size(), 2u);
    EXPECT_EQ(frame->ActiveDocument()->PathName(), file);

    // Ctrl wins over "SingleInstance": the second becomes an editor of its own, with a socket.
    SetSingleInstance(true);
    SecondStart own({"-Batch", "-NoSplash"}, "ctrl");
    std::string folder = RuntimeFolder();
    EXPECT_TRUE(QTest::qWaitFor([&] { return FindRunningEditors(folder).size() == 1; }, 60000));
    EXPECT_EQ(own.process.state(), QProcess::Running);
    EXPECT_EQ(frame->Documents().size(), 2u);
    app.ExitInstance(0);
}

TEST(Startup, MacroRequestRunsAfterStartUp) {
    SetSingleInstance(false);
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart({"-MACRO", "Tidy Up"})));
    std::vector<std::string> ran;
    app.MainFrame()->SetMacroRunner([&ran](const std::string& name) {
        ran.push_back(name);
        return true;
    });
    EXPECT_TRUE(ran.empty()); // posted, not run during start-up
    QTRY_VERIFY_WITH_TIMEOUT(!ran.empty(), 5000);
    QTest::qWait(50); // and only once
    EXPECT_EQ(ran, std::vector<std::string>{"Tidy Up"});
    app.ExitInstance(0);
}

TEST(Startup, LastWordMacroSwitchDoesNothing) {
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart({"-macro"})));
    int runs = 0;
    app.MainFrame()->SetMacroRunner([&runs](const std::string&) { return ++runs > 0; });
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
    app.ExitInstance(0);
}

TEST(Startup, FirstStartReopensTheLastProjectOrTheWorkspace) {
    AppRegistry().WriteText(RegistryHive::CurrentUser, kWorkspacesKey, "Last project", "/p/app.prj");
    struct Case {
        bool reloadLastProject;
        bool projectOpens;
        bool workspaceRestores;
        std::vector<std::string> calls;
        size_t documents;
    } cases[] = {
        {true, true, true, {"project /p/app.prj"}, 0},
        {true, false, true, {"project /p/app.prj", "workspace Workspace"}, 0},
        {false, true, true, {"workspace Workspace"}, 0},
        {false, true, false, {"workspace Workspace"}, 1}, // neither: a new empty document
    };
    for (const Case& c : cases) {
        AppRegistry().WriteNumber(RegistryHive::CurrentUser, kPreferencesKey, "ReloadLastProject",
                                  c.reloadLastProject);
        CKorvApp app;
        std::vector<std::string> calls;
        app.Projects().openProject = [&](const std::string& path) {
            calls.push_back("project " + path);
            return c.projectOpens;
        };
        app.Projects().restoreWorkspace = [&](const std::string& name) {
            calls.push_back("workspace " + name);
            return c.workspaceRestores;
        };
        ASSERT_TRUE(app.InitInstance(BatchStart()));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(app.MainFrame()->Documents().size(), c.documents);
        app.ExitInstance(0);
    }
}

TEST(Startup, ClosingWithAModifiedDocumentAndCancelKeepsTheEditor) {
    AppRegistry().WriteText(RegistryHive::CurrentUser, kWorkspacesKey, "Last project", "/p/kept.prj");
    CKorvApp app;
    ASSERT_TRUE(app.InitInstance(BatchStart()));
    CMainFrame* frame = app.MainFrame();
    ASSERT_EQ(frame->Documents().size(), 1u);
    CTextDoc* doc = frame->Documents().front();
    doc->InsertText(TEXTPOS{0, 0}, "unsaved");
    ASSERT_TRUE(doc->IsModified());
    {
        ScriptedPrompter prompter;
        prompter.Script(PromptAnswer::Cancel);
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(prompter.Texts().size(), 1u);
        EXPECT_EQ(prompter.Texts()[0], "Save changes to Untitled1?");
        EXPECT_EQ(prompter.Requests()[0].buttons, PromptButtons::YesNoCancel);
    }
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->Documents().size(), 1u);
    std::string last;
    EXPECT_TRUE(AppRegistry().ReadText(RegistryHive::CurrentUser, kWorkspacesKey, "Last project", last));
    EXPECT_EQ(last, "/p/kept.prj");

    // "No" lets it close; with no project open "Last project" goes and the workspace is saved.
    std::vector<std::string> saved;
    app.Projects().saveWorkspace = [&saved](const std::string& name) { saved.push_back(name); };
    {
        ScriptedPrompter prompter;
        prompter.Script(PromptAnswer::No);
        EXPECT_TRUE(frame->close());
    }
    EXPECT_TRUE(frame->Documents().empty());
    EXPECT_FALSE(AppRegistry().ReadText(RegistryHive::CurrentUser, kWorkspacesKey, "Last project", last));
    EXPECT_EQ(saved, std::vector<std::string>{"Workspace"});
    app.ExitInstance(0);
}

TEST(Startup, StartupWritesTheVersionAndTakesOverOldSettings) {
    Registry& store = AppRegistry();
    store.DeleteKey(RegistryHive::CurrentUser, kAppKey);
    store.WriteNumber(RegistryHive::CurrentUser, std::string(kOldAppKey) + "\\Preferences", "TabSize", 8);
    {
        ScriptedPrompter prompter; // the batch answer would be the default; this one is scripted
        prompter.Script(PromptAnswer::Yes);
        CKorvApp app;
        ASSERT_TRUE(app.InitInstance(BatchStart()));
        ASSERT_EQ(prompter.Requests().size(), 1u);
        EXPECT_EQ(prompter.Requests()[0].caption, "Korvanel - upgrade");
        EXPECT_EQ(prompter.Requests()[0].buttons, PromptButtons::YesNoCancel);
        EXPECT_NE(prompter.Texts()[0].find(
                      "'HKEY_CURRENT_USER\\Software\\Hartwell Associates\\Korvanel' to the new "
                      "hive, \n'HKEY_CURRENT_USER\\Software\\Marrowby Software\\Korvanel')"),
                  std::string::npos);
        EXPECT_EQ(Prefs().TabSize(), 8);
        app.ExitInstance(0);
    }
    EXPECT_FALSE(store.KeyExists(RegistryHive::CurrentUser, kOldAppKey));
    std::string version;
    EXPECT_TRUE(store.ReadText(RegistryHive::CurrentUser, kSetupKey, "Version", version));
    EXPECT_EQ(version, KORV_VERSION);

    // Cancel ends the start.
    store.DeleteKey(RegistryHive::CurrentUser, kAppKey);
    store.WriteNumber(RegistryHive::CurrentUser, std::string(kOldAppKey) + "\\Preferences", "TabSize", 8);
    ScriptedPrompter prompter;
    prompter.Script(PromptAnswer::Cancel);
    CKorvApp app;
    EXPECT_FALSE(app.InitInstance(BatchStart()));
    EXPECT_TRUE(store.KeyExists(RegistryHive::CurrentUser, kOldAppKey));
}

TEST(Startup, BatchRunAnswersQuestionsOnStandardError) {
    std::string missing = QtEnvironment::Scratch().File("created by batch.txt");
    SecondStart batch({"-Batch", "-NoSplash", QString::fromStdString(missing)}, "ctrl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileExists(missing); }, 60000));
    QTest::qWait(200);
    batch.process.kill();
    batch.process.waitForFinished(5000);
    std::string errors = batch.process.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("Korvanel: The file \"" + missing +
                          "\" does not exist.\nShall I create it for you? [Yes]"),
              std::string::npos)
        << errors;
}

TEST(Startup, TheRealEditorReportsACrashAndEndsWithCode3) {
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVANEL_CRASH_TEST", "segv");
    environment.insert("KORVANEL_KEYS", "ctrl");
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    editor.setProcessEnvironment(environment);
    editor.start(QString::fromStdString(EditorProgram()), {"-Batch", "-NoSplash"});
    ASSERT_TRUE(editor.waitForFinished(60000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 3);
    std::string report = editor.readAllStandardError().toStdString();
    const std::string program = test::WindowedEditorProgram();
    EXPECT_NE(report.find("Program        : " + program + "\r\nVersion        : " KORV_VERSION "\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Exception      : 0000000b\r\n"), std::string::npos);
    EXPECT_NE(report.find("Access Type    : write\r\nAccess Address : 00000010\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nStack:\r\nModule: '" + program + "' address: "), std::string::npos);
    // The editor's own functions are named: the one that faulted (a local one) and main.
    size_t functions = report.find("\r\nFunctions:\r\n" + program + "(");
    ASSERT_NE(functions, std::string::npos) << report;
    EXPECT_NE(report.find("ScheduleTestCrash", functions), std::string::npos) << report;
    EXPECT_NE(report.find(program + "(main+0x", functions), std::string::npos) << report;
}

} // namespace
} // namespace korv
