#include "app/KorvApp.h"

#include "app/AppCommandHost.h"
#include "app/AutomationRegistration.h"
#include "app/AutomationServer.h"
#include "app/BeepSoundPlayer.h"
#include "app/InstanceServer.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "app/QtDocumentQuestions.h"
#include "app/QtPrompter.h"
#include "document/DocumentQuestions.h"
#include "document/FileHistory.h"
#include "document/FileList.h"
#include "edit/Clipboard.h"
#include "edit/CommandHost.h"
#include "edit/FindCommands.h"
#include "ftp/FtpSessionPool.h"
#include "platform/CrashReport.h"
#include "platform/Format.h"
#include "platform/LocalChannel.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/RuntimeFolder.h"
#include "platform/Sound.h"
#include "platform/Stopwatch.h"
#include "platform/Trace.h"
#include "search/FindSettings.h"
#include "settings/Preferences.h"
#include "settings/RecentFileList.h"
#include "settings/SettingsKeys.h"
#include "syntax/CLanguages.h"
#include "tools/CToolsCmds.h"
#include "ui/BatchMode.h"
#include "ui/QtClipboard.h"
#include "ui/SplashWindow.h"
#include "view/PageSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

CKorvApp* g_app = nullptr;

// A second start waits this long for the running editor to process its command line (which may
// ask the user something) before it ends anyway.
constexpr int kHandOverWaitMs = 30000;
constexpr int kRecentProjectCount = 8;
constexpr int kRecentDisplayLength = 30;

} // namespace

CKorvApp::CKorvApp() {
    g_app = this;
    CrashHandler::Install();
}

CKorvApp::~CKorvApp() {
    m_automation.reset();
    m_server.reset();
    RemoveEditing();
    m_frame.reset();
    if (InstalledPrompter() == m_prompter.get())
        SetPrompter(nullptr);
    if (InstalledDocumentQuestions() == m_questions.get())
        SetDocumentQuestions(nullptr);
    SetMainDispatcher(nullptr);
    SetSoundPlayer(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

CKorvApp* CKorvApp::Instance() {
    return g_app;
}

const std::string& CKorvApp::InstanceSocket() const {
    static const std::string none;
    return m_server ? m_server->SocketPath() : none;
}

void CKorvApp::ReadStartKeys() {
    // Tests (and scripts) say which keys count as held; otherwise the keyboard is asked.
    if (const char* keys = std::getenv("KORVANEL_KEYS")) {
        std::string held = keys;
        for (char& c : held)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_shift = held.find("shift") != std::string::npos;
        m_ctrl = held.find("ctrl") != std::string::npos;
        return;
    }
    Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    m_shift = modifiers.testFlag(Qt::ShiftModifier);
    m_ctrl = modifiers.testFlag(Qt::ControlModifier);
}

void CKorvApp::InstallInteraction(bool batch) {
    SetBatchRun(batch);
    m_dispatcher = std::make_unique<QtDispatcher>();
    SetMainDispatcher(m_dispatcher.get());
    m_sound = std::make_unique<BeepSoundPlayer>();
    SetSoundPlayer(m_sound.get());
    // A prompter installed before start-up (a test's, a host's) stays in charge.
    if (batch || InstalledPrompter())
        return; // the batch prompter and questions: texts to standard error, default answers
    m_prompter = std::make_unique<QtPrompter>();
    SetPrompter(m_prompter.get());
    if (!InstalledDocumentQuestions()) {
        m_questions = std::make_unique<QtDocumentQuestions>();
        SetDocumentQuestions(m_questions.get());
    }
}

void CKorvApp::InstallEditing() {
    m_clipboard = std::make_unique<QtClipboard>();
    SetClipboard(m_clipboard.get());
    m_commandHost = std::make_unique<AppCommandHost>(*m_frame);
    SetCommandHost(m_commandHost.get());
}

void CKorvApp::RemoveEditing() {
    if (m_commandHost && CurrentCommandHost() == m_commandHost.get())
        SetCommandHost(nullptr);
    m_commandHost.reset();
    if (m_clipboard) {
        SetClipboard(nullptr);
        m_clipboard.reset();
    }
}

bool CKorvApp::UpgradeSettings() {
    Registry& store = AppRegistry();
    if (store.KeyExists(RegistryHive::CurrentUser, kAppKey) ||
        !store.KeyExists(RegistryHive::CurrentUser, kOldAppKey))
        return true;
    PromptRequest ask;
    ask.caption = "Korvanel - upgrade";
    ask.text = StrFormat(
        "Korvanel has detected a previous install (v1.x).  You can re-use your old\nv1.x settings by "
        "pressing 'Yes' (this will move the registry entry \n'HKEY_CURRENT_USER\\%s' to the new "
        "hive, \n'HKEY_CURRENT_USER\\%s')\nDo you want to upgrade?",
        kOldAppKey, kAppKey);
    ask.buttons = PromptButtons::YesNoCancel;
    ask.icon = PromptIcon::Question;
    switch (CurrentPrompter().Ask(ask)) {
    case PromptAnswer::Yes:
        // One transaction: a failure leaves the old settings where they were.
        if (!store.RunInTransaction([&] {
                return store.CopyKey(RegistryHive::CurrentUser, kOldAppKey, kAppKey) &&
                       store.DeleteKey(RegistryHive::CurrentUser, kOldAppKey);
            }))
            Trace("Moving the old settings failed: %s\n", store.LastError().c_str());
        return true;
    case PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

bool CKorvApp::HandOverToRunningEditor(const std::vector<std::string>& arguments, const std::string& socket) {
    std::string text = HandOverCommandLine(arguments, CurrentFolder());
    Trace("Handing the command line over to the running editor: %s\n", text.c_str());
    bool processed = false, answered = false;
    if (!SendHandOver(socket, text, kHandOverWaitMs, &processed, &answered))
        return false;
    Trace("The running editor %s the command line\n", processed ? "processed" : "did not process");
    // The second start ends here either way; its exit code and message say how it went.
    CKorvCommandLineInfo info = ParseCommandLine(text);
    std::string what = info.fileName.empty() ? std::string("the command line") : "\"" + info.fileName + "\"";
    if (!answered) {
        std::fprintf(stderr,
                     "korvanel: the running editor gave no answer within %d s (it may be waiting for "
                     "an answer to a question); %s may still open there\n",
                     kHandOverWaitMs / 1000, what.c_str());
        m_exitCode = 1;
    } else if (!processed) {
        std::fprintf(stderr, "korvanel: the running editor did not open %s\n", what.c_str());
        m_exitCode = 1;
    } else {
        m_exitCode = 0;
    }
    return true;
}

bool CKorvApp::InitInstance(const std::vector<std::string>& arguments) {
    Stopwatch watch;
    // 1. The keys held down.
    ReadStartKeys();
    // 2. Sockets and the automation libraries need no start-up here.
    // 3. The command line.
    // Each argument is one word as the system gives it: blanks and quotes in names stay.
    std::string commandLine = JoinCommandLine(arguments);
    m_commandLine = ParseArguments(arguments);
    InstallInteraction(m_commandLine.batch);
    Trace("Command line: %s\n", commandLine.c_str());
    for (const std::string& word : m_commandLine.unknownSwitches)
        std::fprintf(stderr,
                     "korvanel: unknown switch \"%s\" ignored (put -- before a file name that starts "
                     "with \"-\")\n",
                     word.c_str());
    // 4. Automation registration: "Unregister" and "Register" do only that; a start registers
    // quietly, a batch run never. The object goes on the bus once the main window is up.
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    if (m_commandLine.unregister) {
        m_exitCode = UnregisterAutomation(false) ? 0 : 1;
        return false;
    }
    if (m_commandLine.registerServer) {
        m_exitCode = RegisterAutomation(program, false) ? 0 : 1;
        return false;
    }
    if (!m_commandLine.noAutomation && !m_commandLine.batch)
        RegisterAutomation(program, true);
    // 5. The set-up lock for the whole run, then the start-up lock.
    std::string folderError;
    m_runtimeFolder = RuntimeFolder(&folderError);
    if (m_runtimeFolder.empty()) {
        // Without a private folder there is no single instance, but the editor still runs.
        Trace("No runtime folder (%s): single instance is off\n", folderError.c_str());
    } else {
        m_setupLock.Acquire(m_runtimeFolder, kSetupLockName, false, 0);
        if (!m_startupLock.Acquire(m_runtimeFolder, kStartupLockName, true, kStartupLockWaitMs)) {
            Trace("The start-up lock was not free within %d ms\n", kStartupLockWaitMs);
            std::fprintf(stderr,
                         "korvanel: another Korvanel is still starting (it may be showing a question "
                         "or a dialog); gave up waiting after %d s\n",
                         kStartupLockWaitMs / 1000);
            m_exitCode = 1;
            return false;
        }
    }
    // 6. Settings of the earlier version.
    if (!UpgradeSettings()) {
        m_exitCode = 0;
        return false;
    }
    // 7. The registry root is fixed; the crash report learns the version.
    CrashHandler::SetProgram(std::string(), KORV_VERSION);
    if (!m_runtimeFolder.empty())
        CrashHandler::SetReportFile(
            JoinPath(m_runtimeFolder, StrFormat("crash-%d.txt", static_cast<int>(getpid()))));
    if (!AppRegistryError().empty())
        CurrentPrompter().Message(
            StrFormat("The settings could not be opened, so changes made now will not be "
                      "kept:\n%s",
                      AppRegistryError().c_str()),
            PromptIcon::Warning);
    // 8. Preferences, and the find settings with their histories.
    Prefs().Load(kPreferencesKey);
    AppFindSettings().Load();
    AppPageSetup().Load();
    // 9. Single instance.
    std::vector<std::string> running =
        m_runtimeFolder.empty() ? std::vector<std::string>() : FindRunningEditors(m_runtimeFolder);
    m_firstInstance = running.empty();
    if (!m_firstInstance && !m_ctrl && (m_shift || Prefs().SingleInstance())) {
        if (HandOverToRunningEditor(arguments, running.front()))
            return false;
        Trace("The running editor did not take the command line: starting a new one\n");
    }
    // 10. The splash window (never for a batch run).
    QPointer<SplashWindow> splash;
    if (m_commandLine.showSplash && !m_commandLine.batch)
        splash = SplashWindow::ShowFor(kSplashMilliseconds);
    // 11. The recent lists.
    int mrus = std::max(0, Prefs().MRUs());
    if (mrus > 0) {
        m_recentFiles =
            std::make_unique<RecentFileList>(kRecentFileListKey, "File%d", mrus, kRecentDisplayLength);
        m_recentFiles->Read();
    }
    m_recentProjects = std::make_unique<RecentFileList>(kRecentProjectsKey, "Project%d", kRecentProjectCount,
                                                        kRecentDisplayLength);
    m_recentProjects->Read();
    // 12. Menu, keyboard and look managers: Qt's own.
    // 13. The other settings, each from its own key: find, page setup, tools, macros and FTP
    // profiles load with their parts; the file history and the workspaces here.
    FileHistory().Load(kFilesKey);
    AppTools().Load();
    // 14. The main window; second starts can find it from now on.
    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetRecentFiles(m_recentFiles.get());
    m_frame->SetClosingHook([this] {
        OnFrameClosing();
        m_frame->SaveProjectsAtExit();
    });
    m_frame->SetRecentProjects(m_recentProjects.get());
    // The frame's projects and workspace, unless a caller (a test) put its own in place.
    if (!m_projects.openProject)
        m_projects.openProject = [this](const std::string& path) {
            return m_frame->OpenProject(path, false) != nullptr;
        };
    if (!m_projects.openProjectPath)
        m_projects.openProjectPath = [this] { return m_frame->MainProjectPath(); };
    if (!m_projects.restoreWorkspace)
        m_projects.restoreWorkspace = [this](const std::string& name) {
            return m_frame->RestoreRegistryWorkspace(name);
        };
    if (!m_projects.saveWorkspace)
        m_projects.saveWorkspace = [this](const std::string& name) { m_frame->SaveRegistryWorkspace(name); };
    if (m_questions)
        m_questions->SetFrame(m_frame.get());
    if (m_prompter)
        m_prompter->SetParent(m_frame.get());
    InstallEditing();
    if (!m_runtimeFolder.empty()) {
        m_server = std::make_unique<InstanceServer>(
            [this](const std::string& text, InstanceServer::Reply reply) { OnHandOver(text, reply); });
        m_server->Listen(m_runtimeFolder);
    }
    StartAutomation();
    m_frame->show();
    if (splash)
        splash->raise(); // the splash stays above the main window for its time
    // 15. The version in "Setup".
    int major = 0, minor = 0, patch = 0;
    std::sscanf(KORV_VERSION, "%d.%d.%d", &major, &minor, &patch);
    AppRegistry().WriteText(RegistryHive::CurrentUser, kSetupKey, "Version",
                            StrFormat("%d.%d.%d", major, minor, patch));
    // 16. The syntax definitions.
    Stopwatch syntax;
    Languages().ReadAll(SyntaxFolder());
    Trace("Read %d syntax files in %g secs\n", Languages().FilesRead(), syntax.Seconds());
    // 17. The command line; dropping files on the window is always on.
    if (!ProcessShellCommand(m_commandLine)) {
        m_exitCode = 1;
        m_startupLock.Release();
        return false;
    }
    m_startupLock.Release();
    Trace("Started in %g secs\n", watch.Seconds());
    return true;
}

void CKorvApp::StartAutomation() {
    if (m_commandLine.noAutomation)
        return;
    m_automation =
        std::make_unique<AutomationServer>(AutomationServer::Target{[this] { return m_frame.get(); }});
    if (!m_automation->Start())
        m_automation.reset();
}

bool CKorvApp::ProcessShellCommand(CKorvCommandLineInfo& info) {
    // 1. A plain first start reopens the last project, or else the saved workspace.
    if (info.shellCommand == ShellCommand::FileNew && !info.runEmbedded && !info.runAutomated &&
        m_firstInstance) {
        bool reopened = false;
        if (Prefs().ReloadLastProject() && m_projects.openProject) {
            std::string last;
            if (AppRegistry().ReadText(RegistryHive::CurrentUser, kWorkspacesKey, "Last project", last) &&
                !last.empty())
                reopened = m_projects.openProject(last);
        }
        if (!reopened && m_projects.restoreWorkspace)
            reopened = m_projects.restoreWorkspace("Workspace");
        if (reopened)
            return true;
    }
    // 2. The file's long form.
    if (info.shellCommand == ShellCommand::FileOpen)
        info.fileName = LongPathName(info.fileName);
    // 3. The shell command.
    bool ok = true;
    switch (info.shellCommand) {
    case ShellCommand::FileNew:
        // Started for automation (the bus activating the editor): the caller says what to open.
        if (!info.runAutomated && !info.runEmbedded)
            ok = m_frame->NewDocument() != nullptr;
        break;
    case ShellCommand::FileOpen:
        // A batch run opens every file named; the last one is the active document.
        if (info.batch)
            for (const std::string& file : info.moreFiles)
                ok = m_frame->OpenDocument(LongPathName(file)) != nullptr && ok;
        ok = m_frame->OpenDocument(info.fileName) != nullptr && ok;
        break;
    case ShellCommand::FilePrint:
    case ShellCommand::FilePrintTo: {
        // The file opens and prints on the default printer, or on the printer named by "-pt".
        ok = m_frame->OpenDocument(LongPathName(info.fileName)) != nullptr;
        if (ok) {
            QPrinter printer(QPrinter::HighResolution);
            if (info.shellCommand == ShellCommand::FilePrintTo && !info.printerName.empty())
                printer.setPrinterName(QString::fromStdString(info.printerName));
            ok = m_frame->PrintActiveDocument(printer);
        }
        break;
    }
    case ShellCommand::FileDDE:
    case ShellCommand::FileNothing:
    case ShellCommand::AppRegister:
    case ShellCommand::AppUnregister:
        break;
    }
    if (!ok)
        return false;
    // 4. The macro runs once start-up has finished.
    if (info.runMacro && !info.macroName.empty()) {
        std::string name = info.macroName;
        CMainFrame* frame = m_frame.get();
        MainDispatcher().Post([frame, name] {
            if (CKorvApp* app = CKorvApp::Instance(); app && app->MainFrame() == frame)
                frame->RunMacroRequest(name);
        });
    }
    return true;
}

void CKorvApp::OnHandOver(const std::string& commandLine, const std::function<void(bool)>& reply) {
    Trace("Command line handed over: %s\n", commandLine.c_str());
    if (!m_frame) {
        reply(false);
        return;
    }
    m_frame->BringToFront();
    CKorvCommandLineInfo info = ParseCommandLine(commandLine);
    if (info.shellCommand == ShellCommand::FileNew)
        info.shellCommand = ShellCommand::FileNothing;
    // A second start's own switches for its start-up mean nothing here.
    info.unregister = false;
    info.registerServer = false;
    // The second start is answered first whenever the outcome does not hang on a question: a
    // file that is there and readable will open, one that is there but cannot be read (a
    // folder, no permission) will not. Only a missing file waits for the user's answer to the
    // create question.
    if (info.shellCommand == ShellCommand::FileOpen || info.shellCommand == ShellCommand::FilePrint ||
        info.shellCommand == ShellCommand::FilePrintTo) {
        const std::string full = LongPathName(info.fileName);
        struct stat status;
        if (::stat(full.c_str(), &status) == 0) {
            reply(S_ISREG(status.st_mode) && ::access(full.c_str(), R_OK) == 0);
            ProcessShellCommand(info); // a failure is reported by the document code
            return;
        }
    }
    reply(ProcessShellCommand(info));
}

void CKorvApp::OnFrameClosing() {
    // "Last project" names the open project; with none open, the documents are the workspace.
    std::string project = m_projects.openProjectPath ? m_projects.openProjectPath() : std::string();
    if (!project.empty())
        AppRegistry().WriteText(RegistryHive::CurrentUser, kWorkspacesKey, "Last project", project);
    else
        AppRegistry().DeleteValue(RegistryHive::CurrentUser, kWorkspacesKey, "Last project");
    if (project.empty() && m_projects.saveWorkspace)
        m_projects.saveWorkspace("Workspace");
}

int CKorvApp::ExitInstance(int loopResult) {
    // The user interface goes first, then the settings are written in their fixed order.
    m_server.reset();
    RemoveEditing();
    m_frame.reset();
    if (!FileHistory().Save())
        Trace("The file history could not be written\n");
    if (m_recentFiles)
        m_recentFiles->Write();
    if (m_recentProjects) {
        m_recentProjects->Write();
        m_recentProjects.reset();
    }
    if (!AppFindSettings().Save())
        Trace("The find settings could not be written\n");
    if (!AppPageSetup().Save())
        Trace("The page setup could not be written\n");
    // The automation object leaves the bus (the macro manager shuts down here when it arrives).
    m_automation.reset();
    // The FTP sessions: any still blocked in a call is interrupted and waited for.
    FtpSessions().CloseAll();
    m_setupLock.Release();
    return loopResult;
}

} // namespace korv
