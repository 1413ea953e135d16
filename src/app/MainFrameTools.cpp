// The main frame's tools: the Tools menu (user tools after the placeholder, Find in Files,
// Next/Prev Error/Tag, the output window, the customisation page), running a tool into its
// output pane, detached or in a terminal, find in files into its pane, and opening the file and
// line an output line names.
#include "app/MainFrameTools.h"

#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "search/FindSettings.h"
#include "settings/Preferences.h"
#include "tools/CToolsCmds.h"
#include "tools/ToolArgs.h"
#include "ui/FindInFilesDialog.h"
#include "ui/OutputWindow.h"
#include "ui/QtText.h"
#include "ui/ToolsDialog.h"
#include "view/CTextView.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cstdlib>

namespace korv {
namespace {

std::string SearchPath() {
    const char* path = std::getenv("PATH");
    // An unset PATH gives an empty search path rather than a null pointer.
    return path ? path : "";
}

void ToolProblem(const std::string& name, const std::string& reason, const std::string& folder) {
    CurrentPrompter().Message(StrFormat("Problem with user tool \"%s\"\n%s\n(directory '%s')", name.c_str(),
                                        reason.c_str(), folder.c_str()),
                              PromptIcon::Warning);
}

// The desktop's terminal emulator: $TERMINAL, then the system's choice, then the common ones.
std::string TerminalProgram() {
    const char* chosen = std::getenv("TERMINAL");
    std::vector<std::string> names;
    if (chosen && *chosen)
        names.push_back(chosen);
    // The fixed names are tried after $TERMINAL, in this order, and the first one found on PATH
    // wins.
    for (const char* name : {"x-terminal-emulator", "xterm", "konsole", "gnome-terminal", "xfce4-terminal"})
        names.push_back(name);
    for (const std::string& name : names) {
        const std::string found = FindProgram(name, SearchPath(), std::string());
        if (!found.empty())
            return found;
    }
    return std::string();
}

QStringList ToQStringList(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& word : words)
        list << Q(word);
    return list;
}

} // namespace

ToolsState::~ToolsState() {
    Shutdown();
}

// Live runners, runners still draining after a stop, and the find runner are all shut down; the
// destructor calls this too, so it can run twice.
void ToolsState::Shutdown() {
    for (auto& [name, runner] : runners)
        runner->Shutdown();
    for (auto& runner : stopping)
        runner->Shutdown();
    if (find)
        find->Shutdown();
}

void CMainFrame::CreateToolsMenu() {
    m_tools = std::make_unique<ToolsState>();
    m_tools->find = std::make_unique<FindInFilesRunner>();
    m_tools->output = new OutputWindow(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_tools->output);
    m_tools->output->ApplyFont(Prefs().Font(FontRole::OutputWindow));
    // The output dock starts hidden and is shown when a tool or search writes to a pane.
    m_tools->output->hide();
    connect(m_tools->output, &OutputWindow::LocationActivated, this,
            [this](const OutputLocation& location) { OpenAtLine(location.file, location.line); });

    QMenu* menu = menuBar()->addMenu("&Tools");
    m_tools->menu = menu;
    m_tools->placeholder = menu->addAction("(No user tools)");
    m_tools->placeholder->setEnabled(false);
    m_tools->placeholder->setProperty(kListEntryProperty, true);
    m_tools->placeholder->setProperty("commandId", CToolsCmds::kPlaceholderId);
    menu->addSeparator();
    QAction* find = menu->addAction("Find in &Files...");
    find->setShortcut(QKeySequence("Ctrl+Shift+F"));
    find->setStatusTip("Searches for a text in files on disk");
    connect(find, &QAction::triggered, this, &CMainFrame::OnFindInFiles);
    QAction* next = menu->addAction("&Next Error/Tag");
    next->setShortcut(QKeySequence("F4"));
    next->setStatusTip("Goes to next error or tag");
    connect(next, &QAction::triggered, this, [this] { OnNextError(); });
    QAction* previous = menu->addAction("&Prev Error/Tag");
    previous->setShortcut(QKeySequence("Shift+F4"));
    previous->setStatusTip("Goes to previous error or tag");
    connect(previous, &QAction::triggered, this, [this] { OnPrevError(); });
    QAction* stop = menu->addAction("&Stop Tool");
    stop->setStatusTip("Stops showing the output of the tool in the output pane shown");
    connect(stop, &QAction::triggered, this, &CMainFrame::OnStopTool);
    QAction* output = m_tools->output->toggleViewAction();
    output->setText("&Output Window");
    menu->addAction(output);
    menu->addSeparator();
    QAction* customise = menu->addAction("&Customize Tools...");
    customise->setStatusTip("Edits the user tools of this menu");
    connect(customise, &QAction::triggered, this, &CMainFrame::OnCustomizeTools);
    // The tool items are rebuilt each time the menu opens, so changes to AppTools show without a
    // restart.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RebuildToolsMenu);
    RebuildToolsMenu();
}

void CMainFrame::RebuildToolsMenu() {
    QMenu* menu = m_tools->menu;
    for (QAction* action : m_tools->toolActions) {
        menu->removeAction(action);
        // deleteLater defers deletion to the event loop rather than deleting the action on the
        // spot.
        action->deleteLater();
    }
    m_tools->toolActions.clear();
    const std::vector<CToolsCmd>& tools = AppTools().tools;
    // The items go right after the placeholder, which shows only while there are none.
    QAction* before = nullptr;
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(m_tools->placeholder);
    // When the placeholder is the last action, before stays null and insertAction appends at the
    // end.
    if (at >= 0 && at + 1 < actions.size())
        before = actions[at + 1];
    // At most kMaxTools entries are shown; with three tools the items get CommandId(0),
    // CommandId(1), CommandId(2) and the placeholder is hidden.
    for (int i = 0; i < static_cast<int>(tools.size()) && i < CToolsCmds::kMaxTools; ++i) {
        auto* action = new QAction(Q(tools[i].menu), menu);
        action->setProperty("commandId", CToolsCmds::CommandId(i));
        action->setStatusTip(Q("Runs " + tools[i].cmd));
        // The lambda captures the index, so RunTool reads the tool list as it is when the item is
        // triggered.
        connect(action, &QAction::triggered, this, [this, i] { RunTool(i); });
        menu->insertAction(before, action);
        m_tools->toolActions.push_back(action);
    }
    m_tools->placeholder->setVisible(m_tools->toolActions.empty());
}

QMenu* CMainFrame::ToolsMenu() const {
    return m_tools->menu;
}

OutputWindow* CMainFrame::Output() const {
    return m_tools->output;
}

bool CMainFrame::OpenAtLine(const std::string& path, int line) {
    if (!OpenDocument(path))
        return false;
    GotoLine(line);
    return true;
}

// Returns false only for a bad index, a program not found or no terminal; a cancelled prompt or a
// started or failed detached launch returns true.
bool CMainFrame::RunTool(int index) {
    const std::vector<CToolsCmd>& tools = AppTools().tools;
    if (index < 0 || index >= static_cast<int>(tools.size()))
        return false;
    const CToolsCmd tool = tools[index];
    const std::string name = tool.Name();
    // The folder: the tool's own (relative ones from the current folder while there is no
    // project), else the current folder.
    std::string folder = tool.dir.empty() ? CurrentFolder() : tool.dir;
    if (!IsAbsolutePath(folder))
        folder = AbsolutePath(folder);
    std::string args = tool.args;
    if (tool.promptForArgs) {
        bool ok = false;
        const QString edited =
            QInputDialog::getText(this, Q(name), "Arguments:", QLineEdit::Normal, Q(args), &ok);
        if (!ok)
            return true;
        args = edited.toStdString();
    }
    PlaceholderValues values;
    if (CTextDoc* doc = ActiveDocument())
        values.documentPath = doc->PathName();
    values.currentFolder = CurrentFolder();
    const std::vector<std::string> words = BuildArgumentWords(args, values);
    // The program is searched on PATH and in the tool's folder, while argv[0] keeps the command as
    // written.
    const std::string program = FindProgram(tool.cmd, SearchPath(), folder);
    if (program.empty()) {
        ToolProblem(name, StrFormat("Can't find the file \"%s\"", tool.cmd.c_str()), folder);
        return false;
    }
    std::vector<std::string> argv = {tool.cmd};
    argv.insert(argv.end(), words.begin(), words.end());

    if (tool.useOutputWindow) {
        OutputPaneView* pane = m_tools->output->EnsurePane(name, tool.fileRegex, tool.lineRegex, folder);
        // Runners are keyed by the tool name, and operator[] makes an empty slot on first use.
        std::unique_ptr<ToolRunner>& runner = m_tools->runners[name];
        if (runner && runner->IsRunning()) {
            // A runner that is already stopping is replaced without asking again.
            if (!runner->IsStopping() &&
                CurrentPrompter().Message(
                    StrFormat("The tool \"%s\" is still running.\n\nDo you want to stop it "
                              "and run it again?",
                              name.c_str()),
                    PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
                return true;
            runner->Stop();
            // It drains the rest of its program's output on its own until the program ends.
            m_tools->stopping.push_back(std::move(runner));
        }
        if (!runner)
            runner = std::make_unique<ToolRunner>();
        pane->ClearText();
        m_tools->output->ShowPane(pane);
        ToolRunRequest request;
        request.program = program;
        request.argv = argv;
        request.folder = folder;
        request.commandLine = DisplayCommandLine(argv);
        pane->AppendText(StrFormat("Tool: %s '%s'\r\n", name.c_str(), request.commandLine.c_str()));
        // QPointer drops output that arrives after the pane has been destroyed.
        QPointer<OutputPaneView> target(pane);
        runner->Start(
            request,
            [target](const std::string& text) {
                if (target)
                    target->AppendText(text);
            },
            [this] { QTimer::singleShot(0, this, [this] { ReapStoppedTools(); }); });
        return true;
    }
    if (tool.closeOnExit) {
        // Detached tools get only the argument words; startDetached supplies the program itself.
        if (!QProcess::startDetached(Q(program), ToQStringList(words), Q(folder)))
            ToolProblem(name, StrFormat("Something is wrong with \"%s\"\n", tool.cmd.c_str()), folder);
        return true;
    }
    // A console program whose window stays open: the desktop's terminal runs it through a
    // shell, each word quoted, and then the user's shell.
    const std::string terminal = TerminalProgram();
    if (terminal.empty()) {
        ToolProblem(name, "Can't find the file \"x-terminal-emulator\"", folder);
        return false;
    }
    std::vector<std::string> command = {program};
    command.insert(command.end(), words.begin(), words.end());
    // sh -c runs the quoted command and then replaces itself with $SHELL, or /bin/sh when that is
    // unset, so the terminal window stays open afterwards.
    const std::string script = ShellCommandLine(command) + "; exec \"${SHELL:-/bin/sh}\"";
    if (!QProcess::startDetached(Q(terminal), {"-e", "/bin/sh", "-c", Q(script)}, Q(folder)))
        ToolProblem(name, StrFormat("Something is wrong with \"%s\"\n", terminal.c_str()), folder);
    return true;
}

void CMainFrame::ReapStoppedTools() {
    auto& stopping = m_tools->stopping;
    // Only runners whose program has ended are destroyed; ones still draining stay.
    std::erase_if(stopping, [](const std::unique_ptr<ToolRunner>& runner) { return !runner->IsRunning(); });
}

void CMainFrame::OnStopTool() {
    OutputPaneView* pane = m_tools->output->CurrentPane();
    if (!pane)
        return;
    // The find-in-files pane is stopped through the find runner; every other pane is matched to a
    // tool runner by its name.
    if (pane->Model().Name() == OutputWindow::kFindInFilesPane) {
        m_tools->find->Stop();
        return;
    }
    auto found = m_tools->runners.find(pane->Model().Name());
    // A slot emptied by a restart holds null and is skipped.
    if (found != m_tools->runners.end() && found->second)
        found->second->Stop();
}

void CMainFrame::OnFindInFiles() {
    std::string text;
    if (CTextView* view = ActiveView())
        text = FindSeed(*view);
    std::string folder;
    // An untitled document has no path, so the dialog then gets an empty folder.
    if (CTextDoc* doc = ActiveDocument(); doc && !doc->PathName().empty())
        folder = FolderPart(doc->PathName());
    FindInFilesDialog dialog(AppFindSettings(), text, folder, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StartFindInFiles(dialog.Request());
}

bool CMainFrame::StartFindInFiles(const FindInFilesRequest& request) {
    OutputPaneView* pane = m_tools->output->Pane(OutputWindow::kFindInFilesPane);
    QPointer<OutputPaneView> target(pane);
    const std::string error = m_tools->find->Start(
        request,
        [target](const std::string& text) {
            if (target)
                target->AppendText(text);
        },
        nullptr);
    // A non-empty string from Start is the regular expression's error; the pane is cleared and
    // shown only once the search has started, so a bad pattern leaves the earlier results in
    // place.
    if (!error.empty()) {
        CurrentPrompter().Message(StrFormat("The regular expression \"%s\" cannot be used:\n%s",
                                            request.text.c_str(), error.c_str()),
                                  PromptIcon::Warning);
        return false;
    }
    pane->ClearText();
    m_tools->output->ShowPane(pane);
    pane->AppendText(StrFormat("Find-in-files: Searching for \"%s\"...\r\n", request.text.c_str()));
    return true;
}

bool CMainFrame::OnNextError() {
    return m_tools->output->NextError();
}

bool CMainFrame::OnPrevError() {
    return m_tools->output->PreviousError();
}

void CMainFrame::OnCustomizeTools() {
    ToolsDialog dialog(AppTools().tools, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The edited list replaces the tools even when saving fails, and the menu is rebuilt either
    // way.
    AppTools().tools = dialog.Tools();
    if (!AppTools().Save())
        CurrentPrompter().Message("The user tools could not be saved.", PromptIcon::Warning);
    RebuildToolsMenu();
}

void CMainFrame::ShutdownTools() {
    // The guard covers a shutdown before CreateToolsMenu has run.
    if (m_tools)
        m_tools->Shutdown();
}

} // namespace korv
