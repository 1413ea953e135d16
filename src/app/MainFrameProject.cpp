// The Project menu, the Project View and the workspace of the main frame.
#include "app/MainFrameProject.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "document/FtpConnection.h"
#include "ftp/FtpProfileStore.h"
#include "ftp/FtpSettings.h"
#include "ftp/FtpUrl.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "project/ProjectCommands.h"
#include "project/ProjectPaths.h"
#include "settings/Preferences.h"
#include "settings/RecentFileList.h"
#include "ui/BatchMode.h"
#include "ui/FtpFileDialog.h"
#include "ui/OutputWindow.h"
#include "ui/ProjectCombos.h"
#include "ui/ProjectDialog.h"
#include "ui/ProjectTargetDialog.h"
#include "ui/ProjectView.h"
#include "ui/QtText.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"

#include <QAction>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <unistd.h>

namespace korv {
namespace {

// Both the New Project and the Open or Insert Project dialogs use this filter.
const char* kProjectFilter = "Project files (*.prj);;All Files (*)";

// The profile of a project item's or a saved window's site: the host (with ":port" when it
// names one), the user ("" or "anonymous" for anonymous logins) and the password.
FtpProfile FtpItemProfile(const std::string& site, const std::string& user, const std::string& password) {
    FtpProfile profile;
    profile.name = site;
    // The profile's name keeps the whole site text, while the host and the port are parsed out of
    // it.
    ParseFtpSiteName(site, profile.host, profile.port);
    profile.user = user;
    profile.password = password;
    // AddFtpFilesToProject stores anonymous profiles as user "anonymous" with an empty password,
    // so items stored that way are read back here as anonymous.
    profile.anonymous = user.empty() || user == "anonymous";
    return profile;
}

// The windows' Alt numbers follow the open windows: those gone give theirs back, new ones take
// the lowest free number in the order they were opened.
void SyncWindowNumbers(WorkspaceMgr& windows, const std::vector<CChildFrame*>& children) {
    // The windows are keyed by the child frame's address and only compared, never dereferenced.
    // The list is copied first because RemoveWindow changes it while the loop runs.
    for (const auto& [window, alt] : std::vector(windows.Windows())) {
        bool open = false;
        for (CChildFrame* child : children)
            open = open || reinterpret_cast<uintptr_t>(child) == window;
        if (!open)
            windows.RemoveWindow(window);
    }
    // An Alt below zero means the window has no number yet; new windows are added in the order
    // Children() returns them.
    for (CChildFrame* child : children)
        if (windows.Alt(reinterpret_cast<uintptr_t>(child)) < 0)
            windows.AddWindow(reinterpret_cast<uintptr_t>(child));
}

std::string SearchPathOfEditor() {
    const char* path = std::getenv("PATH");
    // With no PATH in the environment, the search path falls back to the standard system folders.
    return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

} // namespace

ProjectState::~ProjectState() {
    // A command that is still running is shut down before the project state goes away.
    if (runner)
        runner->Shutdown();
}

ProjectSet& CMainFrame::Projects() {
    return m_project->projects;
}

ProjectView* CMainFrame::ProjectPane() const {
    return m_project->view;
}

void CMainFrame::SetRecentProjects(RecentFileList* recent) {
    m_project->recentProjects = recent;
}

void CMainFrame::CreateProjectMenu() {
    // Every other project method dereferences m_project, so this must run before any of them.
    m_project = std::make_unique<ProjectState>();
    ProjectSet& projects = m_project->projects;
    // The project set can ask the frame for its current windows, as CaptureWorkspace records them.
    projects.currentWorkspace = [this] { return CaptureWorkspace(); };
    m_project->view = new ProjectView(projects, this);
    addDockWidget(Qt::LeftDockWidgetArea, m_project->view);
    // The view stays hidden until ProjectsChanged finds an open project; nothing here hides it
    // again later.
    m_project->view->hide();
    connect(m_project->view, &ProjectView::NodeActivated, this,
            [this](ProjectNode*) { OnOpenProjectItems(); });
    connect(m_project->view, &ProjectView::ContextMenuWanted, this,
            [this](const QPoint& at) { m_project->menu->exec(at); });
    connect(m_project->view, &ProjectView::ItemsDropped, this,
            [this](std::vector<ProjectNode*> nodes, ProjectNode* target, bool copy) {
                // The tree is drawn anew once the drop has finished with its items.
                m_project->projects.autosort = Prefs().ProjectAutosort();
                // CopyItems takes a move flag, so a drop that is not a copy moves the items.
                m_project->projects.CopyItems(nodes, target, !copy);
                // The refresh is queued on the event loop rather than called here.
                QTimer::singleShot(0, this, [this] { ProjectsChanged(); });
            });
    connect(m_project->view, &ProjectView::FilesDropped, this,
            [this](std::vector<std::string> files, ProjectNode* target) {
                m_project->projects.autosort = Prefs().ProjectAutosort();
                m_project->projects.AddFiles(target, files);
                QTimer::singleShot(0, this, [this] { ProjectsChanged(); });
            });

    // The Project toolbar: the project and configuration selectors.
    QToolBar* bar = addToolBar("Project");
    bar->setObjectName("ProjectToolBar");
    m_project->projectCombo = new ProjectCombo(projects, bar);
    m_project->configCombo = new ConfigCombo(projects, bar);
    bar->addWidget(m_project->projectCombo);
    bar->addWidget(m_project->configCombo);
    connect(m_project->projectCombo, &ProjectCombo::ProjectChosen, this, [this](CProjectDoc* project) {
        m_project->projects.SetActive(project);
        ProjectsChanged();
    });
    connect(m_project->configCombo, &ConfigCombo::ConfigurationChosen, this, [this](const std::string& name) {
        if (CProjectDoc* project = m_project->projects.Active())
            project->SetActiveConfiguration(name);
        ProjectsChanged();
    });

    // A new window takes its number as it opens.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this] { SyncWindowNumbers(m_project->windows, Children()); });
    // Alt+1 ... Alt+0 and Alt+Shift+1 ... Alt+Shift+0: the windows with those Alt numbers.
    for (int alt = 1; alt <= 20; ++alt) {
        // Numbers 10 and 20 both map to the 0 key, and numbers 11 to 20 add Shift. For example,
        // alt 13 becomes Alt+Shift+3 and alt 10 becomes Alt+0.
        const int digit = alt % 10;
        const QKeyCombination key(alt > 10 ? Qt::AltModifier | Qt::ShiftModifier : Qt::AltModifier,
                                  static_cast<Qt::Key>(Qt::Key_0 + digit));
        auto* action = new QAction(QString("Window %1").arg(alt), this);
        action->setShortcut(QKeySequence(key));
        // These shortcuts work only while the main window is active.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setStatusTip(QString("Brings the window with the Alt number %1 to the front").arg(alt));
        connect(action, &QAction::triggered, this, [this, alt] { ActivateAltWindow(alt); });
        addAction(action);
    }

    QMenu* menu = menuBar()->addMenu("&Project");
    m_project->menu = menu;
    // This helper adds an item with a status tip, connects it to a lambda and returns the action.
    const auto add = [&](const char* text, const char* tip, auto slot) {
        QAction* action = menu->addAction(text);
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("&New Project...", "Creates a new project", [this] { OnNewProject(false); });
    add("New &Sub-project...", "Creates a new project inside the active project",
        [this] { OnNewProject(true); });
    add("&Open Project...", "Opens a project", [this] { OnOpenProject(false); });
    add("&Insert Project...", "Adds an existing project to the open projects",
        [this] { OnOpenProject(true); });
    add("&Close Project", "Closes the main project", [this] { CloseMainProject(); });
    add("Sa&ve Project", "Saves the open projects", [this] { m_project->projects.SaveModified(); });
    m_project->recent = menu->addMenu("Recent &Projects");
    m_project->recent->setProperty(kListEntryProperty, true);
    menu->addSeparator();
    add("Add &Files to Project...", "Adds files to the selected heading or project",
        [this] { OnAddFilesToProject(); });
    add("New &Heading", "Adds a heading to the selected heading or project", [this] { OnNewHeading(); });
    add("Op&en Selected Items", "Opens the selected project items", [this] { OnOpenProjectItems(); });
    add("Add FTP Fi&les to Project...", "Adds files of an FTP site to the selected heading or project",
        [this] { OnAddFtpFilesToProject(); });
    add("&Remove from Project", "Removes the selected items from the project",
        [this] { OnRemoveProjectItems(); });
    add("Cop&y Items To...", "Copies the selected items under another heading or project",
        [this] { OnCopyProjectItems(false); });
    add("&Move Items To...", "Moves the selected items under another heading or project",
        [this] { OnCopyProjectItems(true); });
    add("Set as &Active Project", "Makes the selected project the one the build commands act on", [this] {
        const std::vector<ProjectNode*> nodes = m_project->view->SelectedNodes();
        if (nodes.size() == 1)
            m_project->projects.SetActive(m_project->projects.Owner(nodes.front()));
        ProjectsChanged();
    });
    add("Project Se&ttings...",
        "Edits the commands, environment, configurations and tags of the open projects",
        [this] { OnProjectSettings(); });
    // This action shows or hides the dock and follows its visibility.
    QAction* show = m_project->view->toggleViewAction();
    show->setText("Pro&ject View");
    menu->addAction(show);
    menu->addSeparator();
    // The command items are inserted right after this placeholder, which is hidden whenever there
    // is at least one of them.
    m_project->placeholder = menu->addAction("(No project commands)");
    m_project->placeholder->setEnabled(false);
    m_project->placeholder->setProperty(kCommandIdProperty, kProjectCmdPlaceholderId);
    menu->addSeparator();
    m_project->configurations = menu->addMenu("Confi&guration");
    // The menu is rebuilt each time it opens, so the running state and the recent list are
    // current.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RebuildProjectMenu);
    RebuildProjectMenu();
}

void CMainFrame::RebuildProjectMenu() {
    ProjectState& state = *m_project;
    for (QAction* action : state.commandActions) {
        state.menu->removeAction(action);
        // The action is deleted later rather than now, because RunProjectCommand rebuilds the menu
        // from inside the triggered slot of one of these very actions.
        action->deleteLater();
    }
    state.commandActions.clear();
    CProjectDoc* active = state.projects.Active();
    if (active) {
        const QList<QAction*> actions = state.menu->actions();
        // The new items go in before the action that follows the placeholder. If there is none,
        // value() gives nullptr and insertAction appends them at the end.
        QAction* before = actions.value(actions.indexOf(state.placeholder) + 1);
        for (size_t i = 0; i < active->commands.size(); ++i) {
            const int index = static_cast<int>(i);
            const std::string& text = active->commands[i].menu;
            // While a command runs, only its own item stays enabled, and it reads "Stop". For
            // example, with commands Build and Run and running == 0, the menu shows "Stop Build"
            // enabled and "Run" grayed.
            const bool running = state.running == index && state.runningProject == active;
            auto* action = new QAction(Q(running ? "Stop " + text : text), state.menu);
            action->setProperty(kCommandIdProperty, kFirstProjectCmdId + index);
            action->setEnabled(state.running < 0 || running);
            connect(action, &QAction::triggered, this, [this, index] { RunProjectCommand(index); });
            state.menu->insertAction(before, action);
            state.commandActions.push_back(action);
        }
    }
    state.placeholder->setVisible(state.commandActions.empty());

    state.configurations->clear();
    state.configurations->setEnabled(active && !active->configurations.empty());
    if (active) {
        for (size_t i = 0; i < active->configurations.size(); ++i) {
            // The name is copied because the lambda captures it by value and outlives this loop.
            const std::string name = active->configurations[i];
            QAction* action = state.configurations->addAction(Q(name.empty() ? "(unnamed)" : name));
            action->setCheckable(true);
            // An empty configuration name is shown as "(unnamed)" and is never checked.
            action->setChecked(name == active->activeConfiguration && !name.empty());
            action->setProperty(kCommandIdProperty, kFirstConfigurationId + static_cast<int>(i));
            connect(action, &QAction::triggered, this, [this, name] {
                if (CProjectDoc* project = m_project->projects.Active())
                    project->SetActiveConfiguration(name);
                // Only the combo is refreshed; the rest of the project display is left as it was.
                m_project->configCombo->Refresh();
            });
        }
    }

    state.recent->clear();
    if (state.recentProjects) {
        const auto& entries = state.recentProjects->Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string path = entries[i];
            QAction* action = state.recent->addAction(Q(
                StrFormat("&%d %s", static_cast<int>(i + 1),
                          state.recentProjects->DisplayName(static_cast<int>(i), CurrentFolder()).c_str())));
            // Opening a recent project replaces the main project rather than inserting it.
            connect(action, &QAction::triggered, this, [this, path] { OpenProject(path, false); });
        }
    }
    // An empty recent list leaves its submenu disabled.
    state.recent->setEnabled(!state.recent->actions().isEmpty());
}

void CMainFrame::ProjectsChanged() {
    // This is the common refresh after any project change. It redraws the tree and the combos,
    // syncs the tags and rebuilds the menu.
    m_project->view->Rebuild();
    m_project->projectCombo->Refresh();
    m_project->configCombo->Refresh();
    SyncTags();
    if (!m_project->projects.Projects().empty())
        m_project->view->show();
    RebuildProjectMenu();
}

CProjectDoc* CMainFrame::OpenProject(const std::string& path, bool insert) {
    const std::string full = AbsolutePath(path);
    // A plain open first closes the main project; if the user cancels that, nothing is opened and
    // nullptr is returned.
    if (!insert && !CloseMainProject())
        return nullptr;
    ProjectSet& projects = m_project->projects;
    projects.autosort = Prefs().ProjectAutosort();
    CProjectDoc* project = projects.Open(full, !insert);
    if (!project) {
        // A failed open still refreshes, because the main project may already have been closed
        // above.
        ProjectsChanged();
        return nullptr;
    }
    if (m_project->recentProjects)
        m_project->recentProjects->Add(full);
    // The current folder becomes the project's folder. If chdir fails, the folder stays as it was.
    if (::chdir(FolderPart(full).c_str()) != 0) {
        // The folder stays as it was; the project opens all the same.
    }
    // Saved windows are restored only for the main project, and only when its workspace was read.
    if (project == projects.Main() && project->workspaceRead)
        RestoreWorkspace(project->workspace);
    ProjectsChanged();
    return project;
}

CProjectDoc* CMainFrame::CreateProject(const std::string& path, bool sub) {
    // Creating a sub-project keeps the open projects; creating any other project first closes the
    // main one, and that step can be cancelled.
    if (!sub && !CloseMainProject())
        return nullptr;
    m_project->projects.autosort = Prefs().ProjectAutosort();
    CProjectDoc* project = m_project->projects.Create(AbsolutePath(path), sub);
    if (project) {
        if (m_project->recentProjects)
            m_project->recentProjects->Add(project->Path());
        // As with OpenProject, a failed chdir is ignored.
        if (::chdir(FolderPart(project->Path()).c_str()) != 0) {
        }
    }
    ProjectsChanged();
    return project;
}

bool CMainFrame::CloseMainProject() {
    ProjectSet& projects = m_project->projects;
    CProjectDoc* main = projects.Main();
    // With no project open there is nothing to close, so the call succeeds.
    if (!main)
        return true;
    for (const auto& project : projects.Projects()) {
        if (!project->IsModified())
            continue;
        // Each modified project is asked about in turn. Cancel, or a save that fails after Yes,
        // stops the close and leaves every project open; No moves on to the next project.
        const PromptAnswer answer =
            CurrentPrompter().Message(StrFormat("Save changes to %s?", project->Path().c_str()),
                                      PromptIcon::Warning, PromptButtons::YesNoCancel);
        if (answer == PromptAnswer::Cancel)
            return false;
        if (answer == PromptAnswer::Yes && !projects.Save(project.get()))
            return false;
    }
    // A running command is stopped before the projects it belongs to are closed.
    if (m_project->runner && m_project->runner->IsRunning())
        m_project->runner->Stop();
    projects.CloseAll();
    ProjectsChanged();
    return true;
}

void CMainFrame::SaveProjectsAtExit() {
    ProjectSet& projects = m_project->projects;
    // Only the main project is passed to Save here. It is saved even when unmodified, and saved
    // too when there is no prompt to decline.
    if (CProjectDoc* main = projects.Main()) {
        // The windows belong to the main project's file; changes of the project itself are
        // asked for.
        if (!main->IsModified() ||
            CurrentPrompter().Message(StrFormat("Save changes to %s?", main->Path().c_str()),
                                      PromptIcon::Warning, PromptButtons::YesNo) == PromptAnswer::Yes)
            projects.Save(main);
    }
    // Any runner is shut down after saving, whether or not it is running.
    if (m_project->runner)
        m_project->runner->Shutdown();
}

std::string CMainFrame::MainProjectPath() const {
    CProjectDoc* main = m_project->projects.Main();
    return main ? main->Path() : std::string();
}

void CMainFrame::OnNewProject(bool sub) {
    QFileDialog dialog(this, "Create project", QString(), kProjectFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("prj");
    dialog.setLabelText(QFileDialog::Accept, "&Create");
    // A cancelled dialog or an empty selection creates nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    CreateProject(S(dialog.selectedFiles().front()), sub);
}

void CMainFrame::OnOpenProject(bool insert) {
    QFileDialog dialog(this, insert ? "Insert project" : "Open project", QString(), kProjectFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (insert) {
        dialog.setDefaultSuffix("prj");
        dialog.setLabelText(QFileDialog::Accept, "&Insert");
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A cancelled dialog or an empty selection opens nothing.
    OpenProject(S(dialog.selectedFiles().front()), insert);
}

void CMainFrame::OnAddFilesToProject() {
    ProjectNode* target = m_project->view->TargetNode();
    // A target that belongs to no project leaves the command doing nothing.
    CProjectDoc* project = m_project->projects.Owner(target);
    if (!project)
        return;
    const QStringList files = QFileDialog::getOpenFileNames(
        this, Q(StrFormat("Add files to project '%s'", project->Name().c_str())), QString(),
        "C/C++ files (*.cpp *.c *.h *.hpp);;All Files (*)");
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(S(file));
    // A cancelled file dialog gives an empty list, which is still passed on and followed by a
    // refresh.
    AddFilesToProject(target, paths);
}

int CMainFrame::AddFilesToProject(ProjectNode* target, const std::vector<std::string>& paths) {
    m_project->projects.autosort = Prefs().ProjectAutosort();
    // AddFiles reports how many files it added, and that count is returned.
    const int added = m_project->projects.AddFiles(target, paths);
    ProjectsChanged();
    return added;
}

void CMainFrame::OnNewHeading() {
    m_project->projects.autosort = Prefs().ProjectAutosort();
    ProjectNode* heading = m_project->projects.NewHeading(m_project->view->TargetNode());
    ProjectsChanged();
    // The heading is selected after the refresh, so it is picked out in the rebuilt tree.
    if (heading)
        m_project->view->Select(heading);
}

void CMainFrame::OnRemoveProjectItems() {
    // The selected nodes are removed from their projects, and the refresh then rebuilds the tree
    // without them.
    m_project->projects.Remove(m_project->view->SelectedNodes());
    ProjectsChanged();
}

void CMainFrame::OnOpenProjectItems() {
    std::vector<ProjectNode*> failed;
    for (ProjectNode* node : m_project->view->SelectedNodes()) {
        if (node->item.type == kItemFile) {
            // Local files that fail to open are collected, so the user can be offered their
            // removal afterwards.
            if (!OpenDocument(node->item.path))
                failed.push_back(node);
        } else if (node->item.type == kItemHeading) {
            // The flag takes effect when ProjectsChanged rebuilds the tree below.
            node->expanded = true;
        } else if (node->item.type == kItemFtpFile) {
            // Over FTP with the item's site, user and password. A failure has been reported and
            // is no reason to offer the item's removal: the server may only be away.
            OpenFtpFile(FtpItemProfile(node->item.host, node->item.user, node->item.password),
                        node->item.path);
        }
    }
    m_project->projects.OfferRemovalOfFailed(failed);
    ProjectsChanged();
}

void CMainFrame::OnProjectSettings() {
    ProjectSet& projects = m_project->projects;
    if (projects.Projects().empty())
        return;
    std::vector<ProjectDialogEntry> entries;
    int current = 0;
    for (const auto& project : projects.Projects()) {
        if (project.get() == projects.Active())
            current = static_cast<int>(entries.size());
        entries.push_back({project->Name(),
                           FolderPart(project->Path()),
                           {project->commands, project->environment, project->configurations,
                            project->activeConfiguration, project->tags}});
    }
    ProjectDialog dialog(entries, current, this);
    dialog.searchPath = SearchPathOfEditor();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Entry i of the dialog goes back to project i, in the order Projects() has. The loop stops at
    // the shorter of the two lists.
    for (size_t i = 0; i < projects.Projects().size() && i < entries.size(); ++i) {
        CProjectDoc& project = *projects.Projects()[i];
        const ProjectSettings settings = dialog.Settings(static_cast<int>(i));
        // Projects whose settings did not change are skipped, so they are not marked modified.
        if (settings.commands == project.commands && settings.environment == project.environment &&
            settings.configurations == project.configurations &&
            settings.activeConfiguration == project.activeConfiguration && settings.tags == project.tags)
            continue;
        project.commands = settings.commands;
        project.environment = settings.environment;
        project.configurations = settings.configurations;
        project.activeConfiguration = settings.activeConfiguration;
        project.tags = settings.tags;
        project.SetModified();
    }
    ProjectsChanged();
}

int CMainFrame::CopyProjectItems(const std::vector<ProjectNode*>& nodes, ProjectNode* target, bool move) {
    m_project->projects.autosort = Prefs().ProjectAutosort();
    // CopyItems reports how many items it copied or moved, and that count is returned.
    const int done = m_project->projects.CopyItems(nodes, target, move);
    ProjectsChanged();
    return done;
}

void CMainFrame::OnCopyProjectItems(bool move) {
    const std::vector<ProjectNode*> nodes = m_project->view->SelectedNodes();
    if (nodes.empty())
        return;
    ProjectTargetDialog dialog(m_project->projects, nodes, move, this);
    // A cancelled dialog, or one with no target chosen, copies nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.Target())
        return;
    CopyProjectItems(nodes, dialog.Target(), move);
}

int CMainFrame::AddFtpFilesToProject(ProjectNode* target, const FtpProfile& profile,
                                     const std::vector<std::string>& paths) {
    m_project->projects.autosort = Prefs().ProjectAutosort();
    // An anonymous profile is stored as user "anonymous" with no password, which is the form
    // FtpItemProfile reads back.
    const int added = m_project->projects.AddFtpFiles(
        target, FtpSiteName(profile), profile.anonymous ? "anonymous" : profile.user,
        profile.anonymous ? std::string() : profile.password, paths);
    ProjectsChanged();
    return added;
}

void CMainFrame::OnAddFtpFilesToProject() {
    ProjectNode* target = m_project->view->TargetNode();
    CProjectDoc* project = m_project->projects.Owner(target);
    if (!project)
        return;
    const std::string title = StrFormat("Add files to project '%s'", project->Name().c_str());
    // In a batch run, a note is recorded instead of showing the dialog.
    if (IsBatchRun()) {
        BatchNote(title, title, "Cancel");
        return;
    }
    FtpFileDialog dialog(FtpFileDialog::Mode::Open, FtpSettings::From(Prefs()), FtpFileDialog::DefaultKey(),
                         FtpProfileStore::DefaultKey(), this);
    dialog.setWindowTitle(Q(title));
    dialog.OkButton()->setText("&Add");
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPaths().empty())
        return;
    AddFtpFilesToProject(target, dialog.Profile(), dialog.ChosenPaths());
}

bool CMainFrame::RunProjectCommand(int index) {
    ProjectState& state = *m_project;
    CProjectDoc* project = state.projects.Active();
    // While a command runs, calling this for the running index stops it. Any other index does
    // nothing, and both cases return false.
    if (state.runner && state.runner->IsRunning()) {
        // The running command's item stops it; the others are grayed meanwhile.
        if (index == state.running)
            state.runner->Stop();
        return false;
    }
    if (!project || index < 0 || index >= static_cast<int>(project->commands.size()))
        return false;
    // Modified documents and projects are saved first; a failed save does not stop the run.
    for (CTextDoc* doc : Documents())
        if (doc->IsModified() && !doc->PathName().empty())
            SaveDocument(*doc);
    state.projects.SaveModified();

    // The command is copied, so this run uses the settings it had when it started.
    const CToolsCmd command = project->commands[index];
    ProjectRunContext context;
    context.projectPath = project->Path();
    context.configuration = project->activeConfiguration;
    if (CTextDoc* doc = ActiveDocument())
        context.documentPath = doc->PathName();
    context.currentFolder = CurrentFolder();
    context.environment = project->environment;
    context.searchPath = SearchPathOfEditor();
    ToolRunRequest request;
    std::string missing;
    const std::string name = command.Name();
    // When a file the command needs cannot be found, MakeProjectRunRequest names it in missing,
    // and nothing runs.
    if (!MakeProjectRunRequest(command, context, request, missing)) {
        CurrentPrompter().Message(
            StrFormat("Problem with user tool \"%s\"\nCan't find the file \"%s\"\n(directory "
                      "'%s')",
                      name.c_str(), missing.c_str(), FolderPart(project->Path()).c_str()),
            PromptIcon::Warning);
        return false;
    }
    // The project pane is set up with the command's file and line patterns and the run's folder,
    // then cleared and shown.
    OutputPaneView* pane = Output()->EnsurePane(OutputWindow::kProjectPane, command.fileRegex,
                                                command.lineRegex, request.folder);
    pane->ClearText();
    Output()->ShowPane(pane);
    pane->AppendText(StrFormat("Tool: %s '%s'\r\n", name.c_str(), request.commandLine.c_str()));
    if (!state.runner)
        state.runner = std::make_unique<ToolRunner>();
    // The running index and project are set before Start, so the rebuilt menu shows the Stop item.
    state.running = index;
    state.runningProject = project;
    // The output callback checks this guarded pointer, so text that arrives after the pane is gone
    // is dropped.
    QPointer<OutputPaneView> target(pane);
    const bool started = state.runner->Start(
        request,
        [target](const std::string& text) {
            if (target)
                target->AppendText(text);
        },
        [this] {
            m_project->running = -1;
            m_project->runningProject = nullptr;
            RebuildProjectMenu();
        });
    // The menu is rebuilt whether or not the start succeeded, and the result of Start is returned.
    RebuildProjectMenu();
    return started;
}

bool CMainFrame::ProjectCommandRunning() const {
    return m_project->running >= 0;
}

// ---- The workspace ---------------------------------------------------------------------------

bool CMainFrame::ActivateAltWindow(int alt) {
    // Syncing first frees the numbers of closed windows and numbers any new ones.
    SyncWindowNumbers(m_project->windows, Children());
    const uintptr_t window = m_project->windows.WindowOfAlt(alt);
    for (CChildFrame* child : Children()) {
        // When no open window has that number, no window matches and the call returns false.
        if (reinterpret_cast<uintptr_t>(child) == window) {
            Activate(child);
            return true;
        }
    }
    return false;
}

QString CMainFrame::WindowMenuText(CChildFrame* child) {
    SyncWindowNumbers(m_project->windows, Children());
    const CTextDoc& doc = child->Document();
    // Untitled windows show their window title; saved ones show their path, shortened to 40
    // characters.
    std::string title = doc.PathName().empty() ? S(child->windowTitle()) : ShortenPath(doc.PathName(), 40);
    if (!doc.PathName().empty() && doc.IsModified())
        title += " *";
    // The label combines the title with the window's Alt number from the table.
    return Q(WindowMenuLabel(title, m_project->windows.Alt(reinterpret_cast<uintptr_t>(child))));
}

ProjectWorkspace CMainFrame::CaptureWorkspace() {
    ProjectWorkspace workspace;
    workspace.cwd = CurrentFolder();
    const std::vector<CChildFrame*> children = Children();
    // The numbers are synced before they are read, so every captured window has one.
    SyncWindowNumbers(m_project->windows, children);
    for (CChildFrame* child : children) {
        const uintptr_t window = reinterpret_cast<uintptr_t>(child);
        CViewContext context;
        context.path = child->Document().PathName();
        context.alt = m_project->windows.Alt(window);
        if (const CFtpConnection* ftp = child->Document().FtpConnection()) {
            context.host = ftp->Host();
            context.user = ftp->User();
            context.password = ftp->Password();
        }
        const CTextView* view = child->View()->Model();
        context.lineWrap = view->LineWrap();
        context.line = view->Cursor().line;
        context.col = view->Cursor().col;
        context.scrollLine = view->FirstLine();
        context.scrollCol = view->FirstColumn();
        // A maximized or minimized window records its normal geometry, so it comes back at the
        // size it had before.
        const QRect normal =
            child->isMaximized() || child->isMinimized() ? child->normalGeometry() : child->geometry();
        // The code stores 3 for maximized, 2 for minimized and 1 otherwise, and RestoreWorkspace
        // checks for 3.
        context.placement.showCmd = child->isMaximized() ? 3 : child->isMinimized() ? 2 : 1;
        context.placement.left = normal.left();
        context.placement.top = normal.top();
        // The right and bottom edges are stored one past QRect's inclusive ones. For example, left
        // 10 and width 300 give right() 309, stored as 310, and RestoreWorkspace gets back a width
        // of 310 − 10 = 300.
        context.placement.right = normal.right() + 1;
        context.placement.bottom = normal.bottom() + 1;
        context.placement.minX = context.placement.minY = -1;
        context.placement.maxX = context.placement.maxY = -1;
        workspace.views.push_back(context);
    }
    return workspace;
}

void CMainFrame::RestoreWorkspace(const ProjectWorkspace& workspace) {
    if (!workspace.cwd.empty() && ::chdir(workspace.cwd.c_str()) != 0) {
        // A folder that is gone leaves the current one.
    }
    std::string report;
    // ViewsToReopen picks the windows to reopen and fills report with a message about the others,
    // which is shown once.
    const std::vector<CViewContext> views = ViewsToReopen(workspace.views, Prefs().ReloadFtpFiles(), report);
    if (!report.empty())
        CurrentPrompter().Message(report, PromptIcon::Warning);
    for (const CViewContext& context : views) {
        // FTP windows reopen over FTP, windows with no path reopen as new documents, and the rest
        // open from their path.
        CTextDoc* doc = context.IsFtp()
                            ? OpenFtpFile(FtpItemProfile(context.host, context.user, context.password),
                                          FtpViewRemotePath(context))
                        : context.path.empty() ? NewDocument()
                                               : OpenDocument(context.path);
        if (!doc)
            continue;
        CChildFrame* child = ActiveChild();
        // The settings are applied to the active child. If that child does not show the document
        // just opened, the saved view settings are skipped.
        if (!child || &child->Document() != doc)
            continue;
        CTextView* view = child->View()->Model();
        // Wrapping is set before scrolling, because RowOfLine depends on it when turning the saved
        // line into a row.
        view->SetLineWrap(context.lineWrap);
        view->SetCursor({context.line, context.col});
        view->ScrollToRow(view->RowOfLine(context.scrollLine));
        view->ScrollToColumn(context.scrollCol);
        const WindowPlacement& p = context.placement;
        if (p.showCmd == 3) {
            child->showMaximized();
        } else if (p.right > p.left && p.bottom > p.top) {
            child->showNormal();
            child->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
        }
        const uintptr_t window = reinterpret_cast<uintptr_t>(child);
        // Syncing first gives the new window an entry, so a saved Alt number above zero can
        // replace the one it was handed.
        SyncWindowNumbers(m_project->windows, Children());
        if (context.alt > 0)
            m_project->windows.SetAlt(window, context.alt);
    }
}

bool CMainFrame::RestoreRegistryWorkspace(const std::string& name) {
    RegistryWorkspace saved;
    // Nothing is restored when the registry holds no workspace under this name or it has no
    // windows.
    if (!LoadWorkspaceFromRegistry(AppRegistry(), name, saved) || saved.views.empty())
        return false;
    ProjectWorkspace workspace;
    workspace.views = saved.views;
    RestoreWorkspace(workspace);
    const std::vector<CChildFrame*> children = Children();
    // The saved active index is used only when it falls within the windows that are now open.
    if (saved.active >= 0 && saved.active < static_cast<int>(children.size()))
        m_mdiArea->setActiveSubWindow(children[static_cast<size_t>(saved.active)]);
    // Success means at least one window is open after the restore.
    return !children.empty();
}

void CMainFrame::SaveRegistryWorkspace(const std::string& name) {
    RegistryWorkspace saved;
    saved.views = CaptureWorkspace().views;
    const std::vector<CChildFrame*> children = Children();
    // The active index is recorded only when the active child is among the children.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == ActiveChild())
            saved.active = static_cast<int>(i);
    // The maximized state is taken from the active child only.
    saved.maximised = ActiveChild() && ActiveChild()->isMaximized();
    SaveWorkspaceToRegistry(AppRegistry(), name, saved);
}

} // namespace korv
