// The Macro menu, the Macros dialog, macro commands run as undoable steps, recording, and runs
// that leave the window able to take Escape (MainFrame's macro part).
#include "app/MainFrameMacros.h"
#include "app/AppMacroSide.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "document/UndoManager.h"
#include "macro/MacroEditorHost.h"
#include "macro/MacroErrorLog.h"
#include "macro/RunMacroAction.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"
#include "platform/Trace.h"
#include "platform/XdgFolders.h"
#include "ui/BatchMode.h"
#include "ui/MacrosDialog.h"
#include "ui/OutputWindow.h"
#include "ui/QtText.h"
#include "ui/TextViewWidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <map>

namespace korv {
namespace {

// Compilation errors into the output window's "Macro" pane (and standard error in a batch run).
class FramePane : public MacroOutputPane {
public:
    explicit FramePane(CMainFrame& frame) : m_frame(frame) {}
    void Prepare(const std::string& filePattern, const std::string& linePattern) override {
        OutputWindow* output = m_frame.Output();
        // Creates the Macro pane with the given patterns on first use, or reuses it. With no
        // output window m_pane stays null, so Append then writes only to standard error, and only
        // in a batch run.
        m_pane =
            output ? output->EnsurePane(OutputWindow::kMacroPane, filePattern, linePattern, "") : nullptr;
        if (m_pane) {
            // Each compilation starts with an empty pane, so earlier errors never mix with the new
            // ones.
            m_pane->ClearText();
            if (!IsBatchRun())
                output->ShowPane(m_pane);
        }
    }
    void Append(const std::string& text) override {
        if (m_pane)
            m_pane->AppendText(text);
        // In a batch run the text goes to both the pane and standard error.
        if (IsBatchRun())
            std::fputs(text.c_str(), stderr);
    }

private:
    CMainFrame& m_frame;
    OutputPaneView* m_pane = nullptr;
};

// Installed on the application while a macro runs: the window keeps painting, but input only
// stops the run (Escape, or closing the window), so nothing changes under the macro's feet.
class RunGuard : public QObject {
public:
    // The filter covers the whole application only while the guard lives. RunMacroNamed keeps it
    // as a local of its run lambda, so input comes back when the run returns.
    RunGuard(MacroManager& manager, QWidget* frame) : m_manager(manager), m_frame(frame) {
        qApp->installEventFilter(this);
    }
    ~RunGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        // Every key press is swallowed, Escape included. Escape also asks the manager to stop, and
        // the macro sees that at its next check.
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_manager.RequestStop();
            return true;
        case QEvent::Close:
            // Only the frame's close becomes a stop request. The ignored event keeps the window
            // open, and other widgets close as usual.
            if (watched == m_frame) {
                m_manager.RequestStop();
                event->ignore();
                return true;
            }
            return false;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::InputMethod:
            // These input events are eaten. Anything not listed, such as painting and timers,
            // falls through to the default and still reaches its target during the run's event
            // pulses.
            return true;
        default:
            return false;
        }
    }

private:
    MacroManager& m_manager;
    QWidget* m_frame;
};

// Whether a command-line request names a file ("dir/x.pmac", "x.pmac::errors::") rather than a
// macro of the folder.
bool NamesFile(const std::string& request) {
    // The path is the text before the first "::". For example, "dir/x.pmac" has a slash and
    // "x.pmac::errors::" has "::", so both name files. "tidy" has neither a dot nor a slash, so it
    // is a macro of the folder.
    const std::string path = request.substr(0, request.find("::"));
    return request.find("::") != std::string::npos || path.find('/') != std::string::npos ||
           FileNamePart(path).find('.') != std::string::npos;
}

} // namespace

MacroManager& CMainFrame::Macros() {
    // Valid only after CreateMacroMenu has made m_macros.
    return m_macros->manager;
}

void CMainFrame::CreateMacroMenu() {
    MacroManagerOptions options;
    options.userFolder = UserMacroFolder();
    options.shippedFolder = JoinPath(DataFolder(), "macros");
    m_macros = std::make_unique<MacroState>(options);
    MacroManager& manager = m_macros->manager;
    std::string error;
    // A failure to install the samples is only traced and never stops the menu from being built.
    if (!manager.Folder().InstallSamples(&error))
        Trace("%s\n", error.c_str());
    // The identifiers are loaded before UpdateMacroMenu, at the end, lists macros by them.
    manager.LoadCommandIds();
    m_macros->pane = std::make_unique<FramePane>(*this);
    manager.SetPane(m_macros->pane.get());
    m_macros->side = std::make_unique<AppMacroSide>(*this);
    m_macros->host = std::make_unique<MacroEditorHost>(*m_macros->side);
    manager.SetHost(m_macros->host.get());
    // While a macro runs, events are processed for up to 20 ms at each pulse. This lets the window
    // repaint and lets RunGuard see Escape or a close.
    manager.SetPulse([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
    SetMacroRunner([this](const std::string& request) { return RunMacroRequestText(request); });
    // Language menus name macros: their entries find them through the manager.
    SetMacroLookup([this](const std::string& name) { return m_macros->manager.IdFromName(name); });
    // Every document records into the manager while a recording is on.
    connect(MdiArea(), &QMdiArea::subWindowActivated, this, [this] {
        // Documents activated after a recording started also get the recorder, because the
        // recording commands set it only on the documents open at that moment.
        if (CTextDoc* doc = ActiveDocument())
            doc->GetUndoManager().SetRecorder(&m_macros->manager);
    });

    QMenu* menu = menuBar()->addMenu("&Macro");
    m_macros->menu = menu;
    // A null key leaves the action without a shortcut.
    const auto add = [&](const char* text, const char* tip, const char* key, auto slot) {
        // The frame's own actions: the palette and the key list find them there.
        auto* action = new QAction(text, this);
        menu->addAction(action);
        action->setStatusTip(tip);
        if (key)
            action->setShortcut(QKeySequence(key));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_macros->macrosAction =
        add("&Macros...", "Runs, edits or records a macro by name", "Alt+F8", [this] { OnMacrosDialog(); });
    m_macros->recordAction =
        add("&Record Macro...", "Records your editing as a new macro", nullptr, [this] { OnRecordMacro(); });
    menu->addSeparator();
    m_macros->quickRecordAction = add("Record &Quick Macro", "Starts or stops recording the quick macro",
                                      "Ctrl+Shift+R", [this] { OnQuickMacroRecord(); });
    m_macros->quickRecordAction->setCheckable(true);
    m_macros->quickPlayAction =
        add("&Play Quick Macro", "Runs the quick macro", "Ctrl+R", [this] { OnQuickMacroPlay(); });
    // Everything after this separator is generated, and UpdateMacroMenu removes and rebuilds it
    // each time the menu opens.
    m_macros->listSeparator = menu->addSeparator();
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMacroMenu(); });
    UpdateMacroMenu();
}

void CMainFrame::UpdateMacroMenu() {
    MacroManager& manager = m_macros->manager;
    const bool recording = manager.RecordingOn();
    const bool quick = manager.RecordingQuickMacro();
    // The two recordings exclude each other. Named recording is disabled during a quick recording,
    // and quick recording is disabled during a named one unless it is the quick one itself.
    m_macros->recordAction->setText(recording && !quick ? "Stop &Recording" : "&Record Macro...");
    m_macros->recordAction->setEnabled(!quick);
    m_macros->quickRecordAction->setChecked(quick);
    m_macros->quickRecordAction->setEnabled(!recording || quick);
    // The macros of the folder, each by its command identifier, after the separator. A
    // subfolder's macros (a language menu's, say) go into a submenu named by the subfolder, so
    // that they neither make the menu long nor push the top folder's macros past the limit.
    QMenu* menu = m_macros->menu;
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = actions.indexOf(m_macros->listSeparator) + 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        if (QMenu* folder = actions[i]->menu())
            folder->deleteLater(); // owns its action
        else
            actions[i]->deleteLater();
    }
    constexpr int kMaxListed = 40; // per menu; the Macros dialog lists them all
    // A macro in a subfolder shows only the part after the backslash. Its full name then goes in
    // the palette property, so the palette still finds it by its whole name.
    auto addMacro = [this](QMenu* into, const std::string& label, const std::string& name, int id) {
        QAction* action = into->addAction(Q(label));
        action->setStatusTip(Q(StrFormat("Runs the macro '%s'", name.c_str())));
        if (label != name)
            action->setProperty(kPaletteNameProperty, Q(name));
        connect(action, &QAction::triggered, this, [this, id] { RunMacroCommand(id); });
    };
    int shown = 0;
    std::map<std::string, std::pair<QMenu*, int>> folders;
    // Names split at the first backslash, so "c\fmt\x" goes into submenu "c" as "fmt\x". A submenu
    // counts as one of the 40 top-level slots. Once 40 are used, later top-level macros and new
    // folders are left out, while each existing folder keeps taking up to 40 entries of its own.
    for (const auto& [name, id] : manager.CommandIds()) {
        const size_t slash = name.find('\\');
        if (slash == std::string::npos) {
            if (shown < kMaxListed) {
                addMacro(menu, name, name, id);
                ++shown;
            }
            continue;
        }
        auto& [folder, inFolder] = folders[name.substr(0, slash)];
        if (!folder && shown < kMaxListed) {
            folder = menu->addMenu(Q(name.substr(0, slash)));
            ++shown;
        }
        if (folder && inFolder < kMaxListed) {
            addMacro(folder, name.substr(slash + 1), name, id);
            ++inFolder;
        }
    }
    // With nothing listed the separator is hidden, so the menu does not end in a bare line.
    m_macros->listSeparator->setVisible(shown > 0);
}

bool CMainFrame::RunMacroCommand(int id) {
    const std::string name = m_macros->manager.NameFromId(id);
    // An identifier with no macro behind it only gives the refusal sound.
    if (name.empty()) {
        PlaySound(SoundId::Refusal);
        return false;
    }
    return RunMacroNamed(name);
}

bool CMainFrame::RunMacroNamed(const std::string& name, bool fileRequest) {
    MacroManager& manager = m_macros->manager;
    MacroRunOutcome outcome;
    // A macro started from inside a running macro is not outermost. It skips the window refresh,
    // the failure prompt and the "done" status, and leaves them to the run that started it.
    const bool outermost = !manager.IsRunning();
    auto run = [&] {
        RunGuard guard(manager, this);
        if (outermost)
            ShowStatus(StrFormat("Running macro '%s' (Esc stops it)", name.c_str()));
        outcome = fileRequest ? manager.RunMacroFile(name) : manager.RunMacro(name);
        return outcome.ran && outcome.end != MacroRunEnd::Failed;
    };
    // A file request has no identifier and no macro text, so it passes 0 and an empty string.
    auto action =
        std::make_unique<RunMacroAction>(name, fileRequest ? 0 : manager.IdFromName(name),
                                         fileRequest ? std::string() : manager.RunMacroText(name), run);
    // With a document, the run is handed to the undo manager as one action, aimed at the active
    // view, after setting the manager as recorder. Without one, the action is recorded by hand and
    // then run directly.
    if (CTextDoc* doc = ActiveDocument()) {
        doc->GetUndoManager().SetRecorder(&manager);
        action->SetTargetView(ActiveView());
        doc->GetUndoManager().Execute(std::move(action));
    } else {
        // No document: the macro runs directly, and a recording still gets the call.
        manager.RecordAction(*action);
        run();
    }
    if (outermost) {
        // Documents held by HoldWhileMacroRuns are destroyed here, once no macro run is left to
        // refer to them.
        m_macros->closedDuringRun.clear();
        if (CChildFrame* child = ActiveChild())
            child->View()->viewport()->update();
        UpdateTitles();
        UpdateCommands();
        UpdateStatusPanes();
    }
    const std::string label =
        name.empty() ? std::string("The quick macro") : StrFormat("Macro '%s'", name.c_str());
    if (!outcome.ran) {
        ShowStatus(outcome.compileFailed ? label + " did not compile: the errors are in the Macro pane"
                                         : outcome.message);
    } else if (outcome.end == MacroRunEnd::Failed) {
        ShowStatus(label + " failed: " + outcome.message);
        if (outermost && !IsBatchRun())
            CurrentPrompter().Message(label + " failed: " + outcome.message, PromptIcon::Warning);
    } else if (outcome.end == MacroRunEnd::Stopped && manager.StopRequested()) {
        ShowStatus(label + " stopped");
    } else if (outermost) {
        ShowStatus(label + " done");
    }
    // RunMacroRequestText reads the outcome from here after the run.
    m_macros->last = outcome;
    return outcome.ran && outcome.end != MacroRunEnd::Failed;
}

bool CMainFrame::RunMacroRequestText(const std::string& request) {
    const bool file = NamesFile(request);
    const bool ok = RunMacroNamed(request, file);
    const MacroRunOutcome& outcome = m_macros->last;
    if (IsBatchRun()) {
        // An unattended run ends with the macro: 0 when it ran to its end (AppExit included), 1
        // when it did not compile (or there was none), 2 when it failed while running.
        int code = 0;
        if (!outcome.ran) {
            code = 1;
            if (!outcome.compileFailed)
                std::fprintf(stderr, "korvanel: %s\n", outcome.message.c_str());
        } else if (outcome.end == MacroRunEnd::Failed) {
            code = 2;
            std::fprintf(stderr, "korvanel: macro '%s': %s\n", request.c_str(), outcome.message.c_str());
        }
        close();
        QCoreApplication::exit(code);
        return ok;
    }
    // Outside a batch run, the window closes only for a compile failure whose outcome asks to exit
    // on failure.
    if (outcome.compileFailed && outcome.exitOnFailure)
        close();
    return ok;
}

void CMainFrame::OnMacrosDialog() {
    MacroManager& manager = m_macros->manager;
    manager.RefreshCommandIds();
    std::vector<MacrosDialog::Entry> entries;
    for (const MacroFile& file : manager.Folder().Macros()) {
        std::string text;
        // Each macro's description comes from its file's text, read again each time the dialog
        // opens.
        ReadWholeFile(file.path, text);
        entries.push_back({file.name, MacroFileDescription(text)});
    }
    if (IsBatchRun()) {
        BatchNote("Macros", "Macros", "Close");
        return;
    }
    MacrosDialog dialog(entries, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.Name();
    switch (dialog.Chosen()) {
    case MacrosDialog::Choice::Run:
        RunMacroNamed(name);
        break;
    case MacrosDialog::Choice::Edit: {
        std::string error;
        const std::string path = manager.Folder().Resolve(name, &error);
        if (path.empty())
            CurrentPrompter().Message(error, PromptIcon::Warning);
        else
            OpenDocument(path);
        break;
    }
    case MacrosDialog::Choice::Record: {
        // An empty error means the recording was declined without a message, so nothing is shown.
        std::string error;
        if (!manager.StartRecording(name, dialog.Description(), &error)) {
            if (!error.empty())
                ShowStatus(error);
            break;
        }
        // Every open document records into the manager. Documents activated later get it through
        // the subWindowActivated connection.
        for (CTextDoc* doc : Documents())
            doc->GetUndoManager().SetRecorder(&manager);
        ShowStatus(StrFormat("Recording macro '%s': Macro > Stop Recording ends it", name.c_str()));
        break;
    }
    case MacrosDialog::Choice::None:
        break;
    }
    UpdateMacroMenu();
}

void CMainFrame::OnRecordMacro() {
    MacroManager& manager = m_macros->manager;
    // The command toggles. A named recording stops here, and any other state opens the Macros
    // dialog.
    if (manager.RecordingOn() && !manager.RecordingQuickMacro()) {
        const std::string name = manager.RecordName();
        if (manager.StopRecording()) {
            ShowStatus(StrFormat("Macro '%s' recorded", name.c_str()));
            // A language menu may name the new macro: its entries look again.
            manager.RefreshCommandIds();
            // SetMacroLookup drops the built language menus and rebuilds the shown one, so entries
            // naming the new macro find it.
            SetMacroLookup([this](const std::string& macro) { return m_macros->manager.IdFromName(macro); });
        }
        UpdateMacroMenu();
        return;
    }
    OnMacrosDialog();
}

void CMainFrame::OnQuickMacroRecord() {
    MacroManager& manager = m_macros->manager;
    // This covers three cases: the quick recording stops, a named recording refuses, or a quick
    // recording starts under the empty name.
    if (manager.RecordingQuickMacro()) {
        if (manager.StopRecording())
            ShowStatus("Quick macro recorded");
    } else if (manager.RecordingOn()) {
        PlaySound(SoundId::Refusal); // a named recording is on
    } else if (manager.StartRecording("", "")) {
        for (CTextDoc* doc : Documents())
            doc->GetUndoManager().SetRecorder(&manager);
        ShowStatus("Recording the quick macro");
    }
    UpdateMacroMenu();
}

void CMainFrame::OnQuickMacroPlay() {
    RunMacroNamed("");
}

bool CMainFrame::MacrosAllowClose() {
    if (!m_macros)
        return true;
    MacroManager& manager = m_macros->manager;
    // Closing while a macro runs is refused and only stops the macro. The offer to keep a
    // recording may also cancel the close. A failed save of the identifiers is only traced and
    // never blocks the close.
    if (manager.IsRunning()) {
        // Closing while a macro runs stops the macro; the window stays.
        manager.RequestStop();
        return false;
    }
    if (!manager.OfferRecordingAtExit())
        return false;
    if (!manager.SaveCommandIds())
        Trace("The macro command identifiers could not be written\n");
    return true;
}

void CMainFrame::HoldWhileMacroRuns(std::unique_ptr<CTextDoc>& doc) {
    // While a macro runs, the frame takes ownership of a closing document, so it lives until the
    // outermost run ends. Otherwise the caller's pointer is left as it is.
    if (m_macros && m_macros->manager.IsRunning() && doc)
        m_macros->closedDuringRun.push_back(std::move(doc));
}

} // namespace korv
