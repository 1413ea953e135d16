// The application object: the start-up sequence (locks, settings upgrade, single instance and
// hand-over, splash, settings, main window, syntax files, command line), the processing of a
// command line (at start-up and when a second start hands one over), the close of the main
// window and the shutdown. One per process.
#pragma once

#include "platform/CommandLineInfo.h"
#include "platform/InstanceLock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korv {

class AppCommandHost;
class AutomationServer;
class CMainFrame;
class InstanceServer;
class QtDocumentQuestions;
class QtDispatcher;
class QtClipboard;
class QtPrompter;
class BeepSoundPlayer;
class RecentFileList;

// What the project and workspace parts provide; until they exist nothing is reopened.
struct ProjectSeams {
    // Opens a project file; true when it opened.
    std::function<bool(const std::string& path)> openProject;
    // Restores the named workspace; true when it did.
    std::function<bool(const std::string& name)> restoreWorkspace;
    // Saves the open documents and views as the named workspace.
    std::function<void(const std::string& name)> saveWorkspace;
    // The path of the open project, or "" when none is open.
    std::function<std::string()> openProjectPath;
};

class CKorvApp : public QObject {
    Q_OBJECT
public:
    // Installs the crash handler (one per process).
    CKorvApp();
    ~CKorvApp() override;
    static CKorvApp* Instance();

    // Steps 1 to 17 of the start-up for the program's arguments (argv, the program first).
    // Answers true when the message loop should run; otherwise ExitCode() says how to end.
    bool InitInstance(const std::vector<std::string>& arguments);
    int ExitCode() const { return m_exitCode; }
    // The shutdown after the message loop, in its fixed order. Answers the exit code.
    int ExitInstance(int loopResult);

    // Carries out a command line (start-up or handed over); false when it failed.
    bool ProcessShellCommand(CKorvCommandLineInfo& info);
    // A second start's command line: activates the window, turns "new file" into "nothing" and
    // processes it. `reply` answers the second start whether processing succeeded: before the
    // work when that is already known, so that the second start never waits on a question it
    // need not wait for.
    void OnHandOver(const std::string& commandLine, const std::function<void(bool)>& reply);
    InstanceServer* Server() const { return m_server.get(); }
    // The automation object on the session bus; nullptr when this editor does not serve it.
    AutomationServer* Automation() const { return m_automation.get(); }

    CMainFrame* MainFrame() const { return m_frame.get(); }
    bool FirstInstance() const { return m_firstInstance; }
    const CKorvCommandLineInfo& CommandLine() const { return m_commandLine; }
    // Keys held at start: Shift hands over even without "SingleInstance", Ctrl starts a new editor.
    bool ShiftHeld() const { return m_shift; }
    bool CtrlHeld() const { return m_ctrl; }
    RecentFileList* RecentFiles() const { return m_recentFiles.get(); }
    RecentFileList* RecentProjects() const { return m_recentProjects.get(); }
    ProjectSeams& Projects() { return m_projects; }
    const std::string& InstanceSocket() const;

private:
    void ReadStartKeys();
    bool UpgradeSettings();
    // Hands the arguments over; false when the editor there did not take them (start our own).
    // Sets the exit code from the answer.
    bool HandOverToRunningEditor(const std::vector<std::string>& arguments, const std::string& socket);
    void InstallInteraction(bool batch);
    // Serves the automation object unless "NoAutomation" said not to; without a bus, or with
    // another editor serving it, the editor runs without.
    void StartAutomation();
    void OnFrameClosing();
    // The editing commands' clipboard, find and replace and host; undone before the frame goes.
    void InstallEditing();
    void RemoveEditing();

    int m_exitCode = 0;
    bool m_shift = false;
    bool m_ctrl = false;
    bool m_firstInstance = true;
    std::string m_runtimeFolder;
    CKorvCommandLineInfo m_commandLine;
    InstanceLock m_setupLock;
    InstanceLock m_startupLock;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<InstanceServer> m_server;
    std::unique_ptr<AutomationServer> m_automation;
    std::unique_ptr<RecentFileList> m_recentFiles;
    std::unique_ptr<RecentFileList> m_recentProjects;
    std::unique_ptr<QtPrompter> m_prompter;
    std::unique_ptr<QtDispatcher> m_dispatcher;
    std::unique_ptr<BeepSoundPlayer> m_sound;
    std::unique_ptr<QtDocumentQuestions> m_questions;
    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<AppCommandHost> m_commandHost;
    ProjectSeams m_projects;
};

} // namespace korv
