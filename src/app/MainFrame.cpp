/*
 * Builds the editor's main window and routes every file, window and undo command through it. The
 * frame owns the open documents in m_documents, while the MDI area holds the child windows that
 * show them. One document may appear in several windows, and it is destroyed only when its last
 * window closes. The save question is asked only at that point, unless m_closingAll says the close
 * was already settled. A window activation, a caret move or a document state change refreshes the
 * titles, the enabled commands and the status panes. A one-second timer drives autosave once input
 * has been idle long enough, and an application-wide event filter records that input.
 */
#include "app/MainFrame.h"
#include "app/MainFrameMacros.h"
#include "app/MainFrameTags.h"

#include "app/ChildFrame.h"
#include "app/MainFrameLanguageMenu.h"
#include "app/MainFrameProject.h"
#include "app/MainFrameTools.h"
#include "document/CTextDoc.h"
#include "document/FileHistory.h"
#include "document/FileList.h"
#include "document/FileTimes.h"
#include "document/FileType.h"
#include "ftp/FtpDocumentConnection.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Trace.h"
#include "settings/Preferences.h"
#include "settings/RecentFileList.h"
#include "settings/SettingsKeys.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "ui/BatchMode.h"
#include "ui/FileHistoryDialog.h"
#include "ui/FindDialog.h"
#include "ui/OpenFileDialog.h"
#include "ui/OutputWindow.h"
#include "ui/PreferencesSheet.h"
#include "ui/PropertiesDialog.h"
#include "ui/ReplaceDialog.h"
#include "ui/SaveAsDialog.h"
#include "ui/TextViewWidget.h"
#include "ui/ToolbarIcons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

namespace korv {
namespace {

// At most this many step descriptions come back from UndoList and RedoList, so the drop-downs and
// the Undo/Redo labels never show more.
constexpr int kUndoListLength = 20;
// Value names under kSettingsKey: SaveLayout writes the window's state and geometry there, and
// RestoreLayout reads them back at the next start.
constexpr char kLayoutStateValue[] = "MainFrame State";
constexpr char kLayoutGeometryValue[] = "MainFrame Geometry";

// Short helper for the many std::string to QString conversions here; fromStdString reads the bytes
// as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Strips a trailing " *" so a title can serve as a proposed file name or inside a question, e.g.
// "Untitled3 *" becomes "Untitled3"; a title without the mark, or shorter than two characters,
// comes back unchanged.
std::string WithoutModifiedMark(std::string title) {
    if (title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0)
        title.erase(title.size() - 2);
    return title;
}

// Maps the preferred tab location number to a side: 1 is south, 2 west, 3 east, and any other
// value (0 included) north.
QTabWidget::TabPosition TabPositionFor(int location) {
    switch (location) {
    case 1:
        return QTabWidget::South;
    case 2:
        return QTabWidget::West;
    case 3:
        return QTabWidget::East;
    default:
        return QTabWidget::North;
    }
}

} // namespace

// m_lastInput starts at construction, so autosave waits a full idle period after start-up before
// writing anything.
CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), m_mdiArea(new QMdiArea(this)), m_autosaveTimer(new QTimer(this)),
      m_lastInput(std::chrono::steady_clock::now()) {
    setObjectName("CMainFrame");
    setWindowTitle("Korvanel");
    setCentralWidget(m_mdiArea);
    setAcceptDrops(true);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    // CreateMenus must run before CreateToolBars and CreateStatusBar: those two insert their
    // toggles into m_viewMenu only when it already exists.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    CreateEditingActions();
    CreateLanguageMenuCommands();
    ApplyTabSettings();
    // Runs after the toolbar exists, because restoreState finds toolbars by object name
    // ("StandardToolBar").
    RestoreLayout();
    // The check for files changed by other programs also runs when the user comes back to the
    // editor from another program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            if (CTextDoc* doc = ActiveDocument())
                CheckExternalChange(*doc);
    });
    // The filter sits on the whole application, so key, mouse and wheel events in any widget
    // (dialogs included) count as user input for autosave, and language keys can be caught before
    // they arrive.
    qApp->installEventFilter(this);
    connect(m_autosaveTimer, &QTimer::timeout, this, [this] { AutosaveTick(); });
    // Ticks every second; AutosaveTick itself decides whether anything is due, so the tick costs
    // little when autosave is off.
    m_autosaveTimer->start(1000);
    // With no document yet, this disables the document commands and leaves every pane empty.
    UpdateCommands();
    UpdateStatusPanes();
}

CMainFrame::~CMainFrame() {
    // Tools go first and the filter is removed next, so no application event reaches a frame that
    // is half taken apart.
    ShutdownTools();
    qApp->removeEventFilter(this);
    SetFtpTransferRunner(nullptr);
    // Set so that closing children neither asks to save (CanCloseChild) nor starts an
    // external-change check.
    m_closingAll = true;
    // The dialogs outlive the views by a moment (they are children of the frame).
    if (m_findDialog)
        m_findDialog->SetView(nullptr);
    if (m_replaceDialog)
        m_replaceDialog->SetView(nullptr);
    // Each view is detached before its window is deleted, and the documents are closed only after
    // all their windows are gone.
    for (CChildFrame* child : Children()) {
        child->View()->Detach();
        delete child;
    }
    for (auto& doc : m_documents)
        doc->OnCloseDocument();
    m_documents.clear();
}

// ---- Building the frame ---------------------------------------------------------------------------

void CMainFrame::CreateActions() {
    // Menus and the toolbar share these same QAction objects, so the enabling and checking done in
    // UpdateCommands shows in both places at once.
    m_newAction = new QAction(ToolbarIcon(ToolbarGlyph::New), "&New", this);
    m_newAction->setShortcut(QKeySequence::New);
    m_newAction->setStatusTip("Create a new document");
    connect(m_newAction, &QAction::triggered, this, [this] { NewDocument(); });
    m_openAction = new QAction(ToolbarIcon(ToolbarGlyph::Open), "&Open...", this);
    m_openAction->setShortcut(QKeySequence::Open);
    m_openAction->setStatusTip("Open an existing document");
    connect(m_openAction, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    m_closeAction = new QAction("&Close", this);
    m_closeAction->setShortcut(QKeySequence("Ctrl+F4"));
    connect(m_closeAction, &QAction::triggered, this, &CMainFrame::OnFileClose);
    m_saveAction = new QAction(ToolbarIcon(ToolbarGlyph::Save), "&Save", this);
    m_saveAction->setShortcut(QKeySequence::Save);
    m_saveAction->setStatusTip("Save the active document");
    connect(m_saveAction, &QAction::triggered, this, &CMainFrame::OnFileSave);
    m_saveAsAction = new QAction("Save &As...", this);
    connect(m_saveAsAction, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
    m_reloadAction = new QAction(ToolbarIcon(ToolbarGlyph::Reload), "&Reload", this);
    connect(m_reloadAction, &QAction::triggered, this, &CMainFrame::OnFileReload);
    m_propertiesAction = new QAction("Proper&ties", this);
    m_propertiesAction->setShortcut(QKeySequence("Alt+Return"));
    connect(m_propertiesAction, &QAction::triggered, this, &CMainFrame::OnFileProperties);
    m_historyAction = new QAction("File &History...", this);
    connect(m_historyAction, &QAction::triggered, this, &CMainFrame::OnFileHistory);
    m_exitAction = new QAction("E&xit", this);
    m_exitAction->setShortcut(QKeySequence::Quit);
    // Exit goes through close(), so closeEvent's macro check and save questions still run.
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);

    m_undoAction = new QAction(ToolbarIcon(ToolbarGlyph::Undo), "&Undo", this);
    m_undoAction->setShortcut(QKeySequence::Undo);
    // The plain command undoes one step; the drop-down entries call the same UndoSteps with larger
    // counts.
    connect(m_undoAction, &QAction::triggered, this, [this] { UndoSteps(1); });
    m_redoAction = new QAction(ToolbarIcon(ToolbarGlyph::Redo), "&Redo", this);
    m_redoAction->setShortcut(QKeySequence::Redo);
    connect(m_redoAction, &QAction::triggered, this, [this] { RedoSteps(1); });
    m_readOnlyAction = new QAction("Read &Only", this);
    m_readOnlyAction->setCheckable(true);
    connect(m_readOnlyAction, &QAction::triggered, this, &CMainFrame::OnToggleReadOnly);

    m_preferencesAction = new QAction("&Preferences...", this);
    connect(m_preferencesAction, &QAction::triggered, this, &CMainFrame::OnPreferences);

    m_newWindowAction = new QAction("&New Window", this);
    connect(m_newWindowAction, &QAction::triggered, this, &CMainFrame::OnWindowNew);
    m_cascadeAction = new QAction("&Cascade", this);
    // Cascade and tile act directly on the MDI area and need no handler here.
    connect(m_cascadeAction, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    m_tileAction = new QAction("&Tile", this);
    connect(m_tileAction, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);

    m_aboutAction = new QAction("&About Korvanel...", this);
    connect(m_aboutAction, &QAction::triggered, this, &CMainFrame::OnAbout);

    m_saveAllAction = new QAction("Sa&ve All", this);
    m_saveAllAction->setStatusTip("Save every modified document");
    connect(m_saveAllAction, &QAction::triggered, this, &CMainFrame::SaveAll);
    m_closeAllAction = new QAction("C&lose All", this);
    m_closeAllAction->setStatusTip("Close every document, asking to save the modified ones");
    connect(m_closeAllAction, &QAction::triggered, this, &CMainFrame::CloseAll);
    m_exportAction = new QAction("&Export...", this);
    m_exportAction->setStatusTip(
        "Export the selection, or the whole document, as an HTML page with its colours");
    connect(m_exportAction, &QAction::triggered, this, &CMainFrame::OnFileExport);
    m_pageSetupAction = new QAction("Pa&ge Setup...", this);
    m_pageSetupAction->setStatusTip("Sets the header, the footer and the margins of printed pages");
    connect(m_pageSetupAction, &QAction::triggered, this, &CMainFrame::OnFilePageSetup);
    m_printAction = new QAction("&Print...", this);
    m_printAction->setShortcut(QKeySequence::Print);
    m_printAction->setStatusTip("Prints the active document");
    connect(m_printAction, &QAction::triggered, this, &CMainFrame::OnFilePrint);
    m_printPreviewAction = new QAction("Pr&int Preview...", this);
    m_printPreviewAction->setStatusTip("Shows the pages of the active document as they will print");
    connect(m_printPreviewAction, &QAction::triggered, this, &CMainFrame::OnFilePrintPreview);
    m_companionAction = new QAction("Open Co&mpanion File", this);
    m_companionAction->setStatusTip("Opens the header of a source file, or the source of a header");
    connect(m_companionAction, &QAction::triggered, this, &CMainFrame::OnOpenCompanion);
    m_gotoLineAction = new QAction("Go to &Line...", this);
    m_gotoLineAction->setShortcut(QKeySequence("Ctrl+G"));
    m_gotoLineAction->setStatusTip("Moves the cursor to the line of the given number");
    connect(m_gotoLineAction, &QAction::triggered, this, &CMainFrame::OnGotoLine);
    m_paletteAction = new QAction("&Command Palette...", this);
    m_paletteAction->setShortcut(QKeySequence("Ctrl+Shift+P"));
    m_paletteAction->setStatusTip("Lists every command: type part of its name to find it, Enter runs it");
    connect(m_paletteAction, &QAction::triggered, this, &CMainFrame::OnCommandPalette);
    m_keysAction = new QAction("&Keys...", this);
    m_keysAction->setStatusTip("Lists the keys of the editor and the commands they run");
    connect(m_keysAction, &QAction::triggered, this, &CMainFrame::OnKeys);
    m_lineWrapAction = new QAction("&Line wrap", this);
    m_lineWrapAction->setCheckable(true);
    m_lineWrapAction->setStatusTip("Wraps long lines at the window's edge (the text itself is not changed)");
    connect(m_lineWrapAction, &QAction::triggered, this, &CMainFrame::OnToggleLineWrap);
    m_invisiblesAction = new QAction("Show &Invisibles", this);
    m_invisiblesAction->setCheckable(true);
    m_invisiblesAction->setStatusTip("Shows tabs, spaces and line ends with visible marks");
    connect(m_invisiblesAction, &QAction::triggered, this, &CMainFrame::OnToggleShowInvisibles);
    m_utf8Action = new QAction("&UTF-8 Text", this);
    m_utf8Action->setCheckable(true);
    m_utf8Action->setStatusTip(
        "Reads the document's bytes as UTF-8 text, or (unchecked) as Windows-1252; the bytes do not change");
    connect(m_utf8Action, &QAction::triggered, this, &CMainFrame::OnToggleUtf8);
}

void CMainFrame::CreateMenus() {
    m_fileMenu = menuBar()->addMenu("&File");
    m_fileMenu->addAction(m_newAction);
    m_fileMenu->addAction(m_openAction);
    m_fileMenu->addAction(m_companionAction);
    m_fileMenu->addAction(m_closeAction);
    m_fileMenu->addAction(m_closeAllAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_saveAction);
    m_fileMenu->addAction(m_saveAsAction);
    m_fileMenu->addAction(m_saveAllAction);
    m_fileMenu->addAction(m_reloadAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exportAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_pageSetupAction);
    m_fileMenu->addAction(m_printAction);
    m_fileMenu->addAction(m_printPreviewAction);
    m_fileMenu->addSeparator();
    CreateFtpCommands();
    m_fileMenu->addAction(m_propertiesAction);
    m_fileMenu->addAction(m_historyAction);
    // Recent-file entries are inserted just before this separator, which puts them between File
    // History and the extra separator above Exit.
    m_recentSeparator = m_fileMenu->addSeparator();
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    QMenu* edit = menuBar()->addMenu("&Edit");
    m_editMenu = edit;
    edit->addAction(m_undoAction);
    edit->addAction(m_redoAction);
    edit->addSeparator();
    edit->addAction(m_readOnlyAction);
    // Refreshed each time the menu opens, so the undo and redo texts and the read-only check match
    // the active document.
    connect(edit, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

    QMenu* view = menuBar()->addMenu("&View");
    m_viewMenu = view;
    // The toolbar and status bar toggles go in front of this separator.
    view->addSeparator();
    view->addAction(m_lineWrapAction);
    view->addAction(m_invisiblesAction);
    view->addAction(m_utf8Action);
    view->addSeparator();
    view->addAction(m_paletteAction);
    view->addSeparator();
    view->addAction(m_preferencesAction);

    CreateToolsMenu();
    CreateProjectMenu();
    CreateTagsMenu();
    CreateMacroMenu();

    m_windowMenu = menuBar()->addMenu("&Window");
    // The Window menu is rebuilt on every opening; this first call fills it before it is ever
    // shown.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);
    UpdateWindowMenu();

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(m_keysAction);
    help->addSeparator();
    help->addAction(m_aboutAction);
    // Fills the recent entries when a list has already been set; SetRecentFiles fills it again
    // later.
    UpdateRecentMenu();
}

void CMainFrame::CreateToolBars() {
    QToolBar* standard = addToolBar("Standard");
    standard->setObjectName("StandardToolBar");
    standard->addAction(m_newAction);
    standard->addAction(m_openAction);
    standard->addAction(m_saveAction);
    standard->addSeparator();
    // Undo and redo with the descriptions of the steps in their drop-downs: choosing an entry
    // undoes (or redoes) every step down to it.
    auto makeDropDown = [this, standard](QAction* action, QMenu*& menu, bool undo) {
        auto* button = new QToolButton(standard);
        button->setDefaultAction(action);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        menu = new QMenu(button);
        // Rebuilt on each showing, so the entries always belong to the document active at that
        // moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, undo] {
            menu->clear();
            QStringList entries = undo ? UndoList() : RedoList();
            for (int i = 0; i < entries.size(); ++i) {
                QAction* entry = menu->addAction(entries[i]);
                // Entry i is the (i+1)-th most recent step, so choosing it runs i+1 steps; the
                // third entry, for example, undoes three. i is captured by value for each entry.
                connect(entry, &QAction::triggered, this, [this, undo, i] {
                    if (undo)
                        UndoSteps(i + 1);
                    else
                        RedoSteps(i + 1);
                });
            }
        });
        button->setMenu(menu);
        standard->addWidget(button);
    };
    makeDropDown(m_undoAction, m_undoMenu, true);
    makeDropDown(m_redoAction, m_redoMenu, false);
    standard->addSeparator();
    standard->addAction(m_reloadAction);
    // The toolbar's own show/hide action goes in front of the View menu's first action, which at
    // this point is the separator added by CreateMenus.
    if (m_viewMenu) {
        QAction* toggle = standard->toggleViewAction();
        toggle->setText("&Toolbar");
        m_viewMenu->insertAction(m_viewMenu->actions().value(0), toggle);
    }
}

// The panes go in as permanent widgets in this order, on the right of the bar; the temporary
// messages from ShowStatus use the space to their left.
void CMainFrame::CreateStatusBar() {
    m_caretPane = new QLabel(this);
    m_modePane = new QLabel(this);
    m_typePane = new QLabel(this);
    m_languagePane = new QLabel(this);
    m_readOnlyPane = new QLabel(this);
    m_readOnlyPane->setToolTip("The document is read-only: File > Read Only allows changes");
    m_encodingPane = new QLabel(this);
    m_encodingPane->setToolTip("How the document's bytes are read: View > UTF-8 Text switches it");
    for (QLabel* pane :
         {m_caretPane, m_modePane, m_readOnlyPane, m_encodingPane, m_typePane, m_languagePane}) {
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(48);
        statusBar()->addPermanentWidget(pane);
    }
    // Wider than the other panes because it holds the line and column text.
    m_caretPane->setMinimumWidth(150);
    statusBar()->showMessage("Ready");
    if (m_viewMenu) {
        auto* toggle = new QAction("&Status Bar", this);
        toggle->setCheckable(true);
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
        // Inserted in front of action 1, i.e. after the toolbar toggle and before the separator,
        // giving "Toolbar, Status Bar, separator, Line wrap…". When fewer actions exist, value(1)
        // is null and Qt appends the action.
        m_viewMenu->insertAction(m_viewMenu->actions().value(1), toggle);
    }
}

// Falls back to 1000 by 700 when no geometry is stored or Qt rejects the stored bytes; the dock
// and toolbar state is restored only when something was stored.
void CMainFrame::RestoreLayout() {
    std::string state, geometry;
    AppRegistry().ReadBinary(RegistryHive::CurrentUser, kSettingsKey, kLayoutGeometryValue, geometry);
    AppRegistry().ReadBinary(RegistryHive::CurrentUser, kSettingsKey, kLayoutStateValue, state);
    if (geometry.empty() || !restoreGeometry(QByteArray::fromStdString(geometry)))
        resize(1000, 700);
    if (!state.empty())
        restoreState(QByteArray::fromStdString(state));
}

// Called from closeEvent before the children close, so the stored layout is the one the user last
// saw.
void CMainFrame::SaveLayout() {
    AppRegistry().WriteBinary(RegistryHive::CurrentUser, kSettingsKey, kLayoutGeometryValue,
                              saveGeometry().toStdString());
    AppRegistry().WriteBinary(RegistryHive::CurrentUser, kSettingsKey, kLayoutStateValue,
                              saveState().toStdString());
}

// Called at construction, after each AddChild and when preferences change, so a switch between
// tabbed and window view takes effect without restarting.
void CMainFrame::ApplyTabSettings() {
    const CPreferences& prefs = Prefs();
    if (!prefs.TabbedMdi()) {
        m_mdiArea->setViewMode(QMdiArea::SubWindowView);
        return;
    }
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    m_mdiArea->setTabPosition(TabPositionFor(prefs.MtiLocation()));
    // Qt's tab bar has a single row: with "Multiline tabs" on every tab stays in view (names are
    // shortened), otherwise the row scrolls.
    if (QTabBar* bar = m_mdiArea->findChild<QTabBar*>()) {
        bar->setUsesScrollButtons(!prefs.MultilineTabs());
        bar->setElideMode(prefs.MultilineTabs() ? Qt::ElideMiddle : Qt::ElideNone);
        bar->setExpanding(false);
    }
}

// Only the pointer is kept; the menu is rebuilt right away from the list.
void CMainFrame::SetRecentFiles(RecentFileList* recentFiles) {
    m_recentFiles = recentFiles;
    UpdateRecentMenu();
}

void CMainFrame::UpdateRecentMenu() {
    if (!m_fileMenu)
        return;
    // Old entries are deleted later, not at once, because UpdateRecentMenu can be called from
    // inside one of their own triggered handlers.
    for (QAction* action : m_recentActions) {
        m_fileMenu->removeAction(action);
        action->deleteLater();
    }
    m_recentActions.clear();
    if (!m_recentFiles)
        return;
    std::string here = CurrentFolder();
    const auto& entries = m_recentFiles->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The number gives the Alt key, e.g. "&1 name"; the status tip keeps the full path.
        QString label =
            QString("&%1 %2").arg(i + 1).arg(Q(m_recentFiles->DisplayName(static_cast<int>(i), here)));
        auto* action = new QAction(label, this);
        action->setStatusTip(Q(entries[i]));
        // The path is copied into the handler, so the entry stays valid even after the list
        // changes.
        std::string path = entries[i];
        connect(action, &QAction::triggered, this, [this, path] {
            // A file that is gone (and was not created again) leaves the list.
            if (!OpenDocument(path) && !FileExists(path) && m_recentFiles) {
                const auto& now = m_recentFiles->Entries();
                auto found = std::find(now.begin(), now.end(), path);
                if (found != now.end())
                    m_recentFiles->Remove(static_cast<int>(found - now.begin()));
                UpdateRecentMenu();
            }
        });
        m_fileMenu->insertAction(m_recentSeparator, action);
        m_recentActions.push_back(action);
    }
}

void CMainFrame::UpdateWindowMenu() {
    m_windowMenu->clear();
    m_windowMenu->addAction(m_newWindowAction);
    m_windowMenu->addAction(m_cascadeAction);
    m_windowMenu->addAction(m_tileAction);
    // The New Window command is enabled only when there is an active document.
    std::vector<CChildFrame*> children = Children();
    m_newWindowAction->setEnabled(ActiveDocument() != nullptr);
    if (children.empty())
        return;
    m_windowMenu->addSeparator();
    CChildFrame* active = ActiveChild();
    for (size_t i = 0; i < children.size(); ++i) {
        CChildFrame* child = children[i];
        // The title with the window's Alt key behind a tab; one pass, so a "%" in it stays.
        const QString text = WindowMenuText(child);
        // Windows 1 to 9 get an Alt digit; from 10 on the label has none, because "&10" would give
        // "1" again and clash with the first window.
        QString label = i < 9 ? QString("&%1 %2").arg(QString::number(i + 1), text)
                              : QString("%1 %2").arg(QString::number(i + 1), text);
        QAction* action = m_windowMenu->addAction(label);
        action->setProperty(kListEntryProperty, true);
        action->setCheckable(true);
        action->setChecked(child == active);
        connect(action, &QAction::triggered, this, [this, child] { Activate(child); });
    }
}

// ---- Documents -------------------------------------------------------------------------------------

std::vector<CTextDoc*> CMainFrame::Documents() const {
    std::vector<CTextDoc*> out;
    for (const auto& doc : m_documents)
        out.push_back(doc.get());
    return out;
}

// Only subwindows that are CChildFrame count; any other subwindow in the area is skipped.
std::vector<CChildFrame*> CMainFrame::Children() const {
    std::vector<CChildFrame*> out;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(window))
            out.push_back(child);
    return out;
}

// When the area reports no active window and exactly one window exists, that one counts as active;
// with two or more, the result is null.
CChildFrame* CMainFrame::ActiveChild() const {
    auto* child = qobject_cast<CChildFrame*>(m_mdiArea->activeSubWindow());
    if (!child) {
        std::vector<CChildFrame*> children = Children();
        if (children.size() == 1)
            child = children.front();
    }
    return child;
}

CTextDoc* CMainFrame::ActiveDocument() const {
    CChildFrame* child = ActiveChild();
    return child ? &child->Document() : nullptr;
}

// Returns the first window in the area's order, or null when no window shows the document.
CChildFrame* CMainFrame::FirstChildOf(const CTextDoc& doc) const {
    for (CChildFrame* child : Children())
        if (&child->Document() == &doc)
            return child;
    return nullptr;
}

void CMainFrame::Activate(CChildFrame* child) {
    if (!child)
        return;
    m_mdiArea->setActiveSubWindow(child);
    child->View()->setFocus();
}

// The view's caret and state signals keep the panes, titles and commands current for as long as
// the window lives.
CChildFrame* CMainFrame::AddChild(CTextDoc& doc) {
    auto* child = new CChildFrame(*this, doc);
    m_mdiArea->addSubWindow(child);
    CTextViewWidget* view = child->View();
    connect(view, &CTextViewWidget::CaretMoved, this, &CMainFrame::UpdateStatusPanes);
    connect(view, &CTextViewWidget::DocumentStateChanged, this, [this] {
        UpdateTitles();
        UpdateCommands();
        UpdateStatusPanes();
    });
    child->showMaximized();
    child->show();
    UpdateTitles();
    Activate(child);
    // Applied again after adding a window, because the tab bar may be found only once the area
    // holds one.
    ApplyTabSettings();
    return child;
}

// The counter only grows: after Untitled1 and Untitled2, closing Untitled2 and creating another
// gives Untitled3. The undo capacity comes from the preferences.
CTextDoc* CMainFrame::NewDocument() {
    auto doc = std::make_unique<CTextDoc>();
    doc->OnNewDocument();
    doc->SetTitle(StrFormat("Untitled%d", ++m_untitledCount));
    doc->GetUndoManager().SetCapacity(Prefs().UndoMax());
    CTextDoc* raw = doc.get();
    m_documents.push_back(std::move(doc));
    AddChild(*raw);
    return raw;
}

CTextDoc* CMainFrame::OpenDocument(const std::string& path) {
    bool onServer = false;
    // When the path belongs to the server, that answer stands even when it is null, and the local
    // route is not tried.
    if (CTextDoc* remote = OpenFtpPath(path, onServer); onServer)
        return remote;
    // Made absolute so the duplicate check in OpenAndShow compares full paths; "a.txt" opened
    // twice from the same folder finds the same document.
    const std::string full = AbsolutePath(path);
    return OpenAndShow(full, [&full](CTextDoc& doc) { return doc.OnOpenDocument(full); });
}

// The loader runs on a new document that is not yet in m_documents, so a failed load leaves
// nothing behind (the unique_ptr frees it). A successful load is added to the recent list and
// shown.
CTextDoc* CMainFrame::OpenAndShow(const std::string& path, const std::function<bool(CTextDoc&)>& load) {
    for (const auto& doc : m_documents) {
        // The match is exact string equality on the path name.
        if (doc->PathName() == path) {
            // The window already open keeps its text (and the user's changes).
            Activate(FirstChildOf(*doc));
            return doc.get();
        }
    }
    auto doc = std::make_unique<CTextDoc>();
    doc->GetUndoManager().SetCapacity(Prefs().UndoMax());
    if (!load(*doc)) {
        UpdateCommands();
        return nullptr;
    }
    CTextDoc* raw = doc.get();
    m_documents.push_back(std::move(doc));
    AddToRecent(raw->PathName());
    AddChild(*raw);
    return raw;
}

// Documents with no path (not yet saved) never enter the list.
void CMainFrame::AddToRecent(const std::string& path) {
    if (!m_recentFiles || path.empty())
        return;
    m_recentFiles->Add(path);
    UpdateRecentMenu();
}

// An unnamed document goes to Save As; a read-only one asks first, and No gives false without
// writing. Tags learn of the save only when it succeeded.
bool CMainFrame::SaveDocument(CTextDoc& doc) {
    if (doc.PathName().empty())
        return SaveDocumentAs(doc);
    if (doc.IsReadOnly()) {
        // The file may not be written: its text can still be kept under another name.
        PromptRequest ask;
        ask.text = StrFormat("\"%s\" is read-only.\nDo you want to save it under another name?",
                             doc.PathName().c_str());
        ask.buttons = PromptButtons::YesNo;
        ask.icon = PromptIcon::Question;
        if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
            return false;
        return SaveDocumentAs(doc);
    }
    bool saved = doc.OnSaveDocument(doc.PathName());
    if (saved)
        NoteTagsSaved(doc.PathName());
    UpdateTitles();
    UpdateStatusPanes();
    return saved;
}

// In a batch run the dialog is only noted and false comes back, so nothing is written. The
// passphrase from the dialog is set before writing and restored when writing fails, so a failed
// save leaves the encryption as it was.
bool CMainFrame::SaveDocumentAs(CTextDoc& doc) {
    std::string proposed = doc.PathName().empty() ? WithoutModifiedMark(doc.Title()) : doc.PathName();
    if (IsBatchRun()) {
        BatchNote(doc.Passphrase().empty() ? "Save As" : "Save As (encrypted)", proposed, "Cancel");
        return false;
    }
    const QStringList filters = QtNameFilters(Languages().FileFilter());
    CSaveAsDlg dialog(Q(proposed), Q(doc.Passphrase()), filters, this);
    // The folder shows its files of the document's language, or all of them.
    if (const QString type = DefaultFileType(filters, doc.Language()); !type.isEmpty())
        dialog.selectNameFilter(type);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    std::string path = dialog.selectedFiles().front().toStdString();
    std::string oldPassphrase = doc.Passphrase();
    doc.SetPassphrase(dialog.Passphrase().toStdString());
    bool saved = doc.OnSaveDocument(path);
    if (!saved)
        doc.SetPassphrase(oldPassphrase);
    else
        AddToRecent(doc.PathName());
    UpdateTitles();
    UpdateStatusPanes();
    return saved;
}

// True means "go on": the document was unmodified, the user chose No, or chose Yes and the save
// succeeded. Cancel, any other answer or a failed save gives false.
bool CMainFrame::SaveModified(CTextDoc& doc) {
    if (!doc.IsModified())
        return true;
    std::string name = doc.PathName().empty() ? WithoutModifiedMark(doc.Title()) : doc.PathName();
    PromptRequest ask;
    ask.text = StrFormat("Save changes to %s?", name.c_str());
    ask.buttons = PromptButtons::YesNoCancel;
    ask.icon = PromptIcon::Warning;
    switch (CurrentPrompter().Ask(ask)) {
    case PromptAnswer::Yes:
        return SaveDocument(doc);
    case PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

// Each modified document is activated before its question, so the user sees what is being asked
// about. The loop stops at the first refusal; documents already saved stay saved.
bool CMainFrame::SaveAllModified() {
    for (CTextDoc* doc : Documents()) {
        if (doc->IsModified()) {
            Activate(FirstChildOf(*doc));
            if (!SaveModified(*doc))
                return false;
        }
    }
    return true;
}

// Asks once for the document, then closes all its windows with m_closingAll set, so no window asks
// again.
bool CMainFrame::CloseDocument(CTextDoc& doc) {
    if (!SaveModified(doc))
        return false;
    m_closingAll = true;
    for (CChildFrame* child : Children())
        if (&child->Document() == &doc)
            child->close();
    m_closingAll = false;
    return true;
}

// The question comes only from the last window of a document; closing one of several windows never
// asks.
bool CMainFrame::CanCloseChild(CChildFrame& child) {
    if (m_closingAll)
        return true;
    for (CChildFrame* other : Children())
        if (other != &child && &other->Document() == &child.Document())
            return true; // another window still shows the document
    return SaveModified(child.Document());
}

void CMainFrame::ChildClosed(CChildFrame& child) {
    CTextDoc& doc = child.Document();
    child.View()->Detach();
    // Decided before the window leaves the area; other windows on the same document keep it alive.
    bool last = true;
    for (CChildFrame* other : Children())
        if (other != &child && &other->Document() == &doc)
            last = false;
    // A window closed with WA_DeleteOnClose has already left the area (QMdiSubWindow's close
    // tells the area so); asking the area again only makes Qt warn.
    if (m_mdiArea->subWindowList().contains(&child))
        m_mdiArea->removeSubWindow(&child);
    PointDialogsAtActiveView();
    // The document is destroyed only when no other window shows it.
    if (last)
        DestroyDocument(doc);
    UpdateTitles();
    UpdateCommands();
    UpdateStatusPanes();
}

void CMainFrame::DestroyDocument(CTextDoc& doc) {
    doc.OnCloseDocument();
    // HoldWhileMacroRuns gets the owning pointer before it is erased from the list.
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [&doc](const std::unique_ptr<CTextDoc>& held) { return held.get() == &doc; });
    if (it != m_documents.end()) {
        HoldWhileMacroRuns(*it);
        m_documents.erase(it);
    }
}

CChildFrame* CMainFrame::NewWindow(CTextDoc& doc) {
    return AddChild(doc);
}

// With full paths on, the mark " *" is added here because the path replaces the title; e.g.
// "/src/a.c *" becomes "/src/a.c * (encrypted) [read-only]" for an encrypted read-only file.
std::string CMainFrame::DocumentTitle(const CTextDoc& doc) const {
    std::string title = doc.Title();
    if (Prefs().DisplayFullPath() && !doc.PathName().empty())
        title = doc.PathName() + (doc.IsModified() ? " *" : "");
    if (!doc.Passphrase().empty())
        title += " (encrypted)";
    if (doc.IsReadOnly())
        title += " [read-only]";
    return title;
}

// Each window gets its place among the windows of the same document, in area order: three windows
// on one file get 1, 2 and 3 of 3, and a single window gets 1 of 1.
void CMainFrame::UpdateTitles() {
    std::vector<CChildFrame*> children = Children();
    for (CChildFrame* child : children) {
        int number = 0, of = 0;
        for (CChildFrame* other : children) {
            if (&other->Document() != &child->Document())
                continue;
            ++of;
            if (other == child)
                number = of;
        }
        child->UpdateTitle(number, of);
    }
    CTextDoc* doc = ActiveDocument();
    // The main title follows the active document, or is the bare program name when none is active.
    setWindowTitle(doc ? Q("Korvanel - " + DocumentTitle(*doc)) : QString("Korvanel"));
}

// ---- Status bar and commands -----------------------------------------------------------------------

void CMainFrame::ShowStatus(const std::string& text) {
    std::string shown = text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    statusBar()->showMessage(Q(shown));
}

// These read the shown texts back unchanged.
QString CMainFrame::StatusText() const {
    return statusBar()->currentMessage();
}

QString CMainFrame::CaretPane() const {
    return m_caretPane->text();
}
QString CMainFrame::ModePane() const {
    return m_modePane->text();
}
QString CMainFrame::FileTypePane() const {
    return m_typePane->text();
}
QString CMainFrame::LanguagePane() const {
    return m_languagePane->text();
}
QString CMainFrame::ReadOnlyPane() const {
    return m_readOnlyPane->text();
}
QString CMainFrame::EncodingPane() const {
    return m_encodingPane->text();
}

void CMainFrame::UpdateStatusPanes() {
    // The language menu is updated first, even when no document is active.
    UpdateLanguageMenu();
    CChildFrame* child = ActiveChild();
    if (!child) {
        m_caretPane->clear();
        m_modePane->clear();
        m_typePane->clear();
        m_languagePane->clear();
        m_readOnlyPane->clear();
        m_encodingPane->clear();
        return;
    }
    CTextDoc& doc = child->Document();
    CTextViewWidget* view = child->View();
    // The view says where its caret is ("Ln %s/%s, Col %s") and whether it overwrites.
    m_caretPane->setText(view->StatusText());
    m_modePane->setText(view->ModeText());
    m_typePane->setText(FileTypeName(doc.FileType()));
    m_languagePane->setText(Q(doc.LanguageDisplayName()));
    // "READ" appears only for a read-only document; otherwise the pane is empty.
    m_readOnlyPane->setText(doc.IsReadOnly() ? "READ" : "");
    m_encodingPane->setText(EncodingName(doc.Encoding()));
}

// Most document commands are enabled exactly when a document is active. Reload also needs a path,
// and undo/redo need a step, e.g. "&Undo Typing" uses the newest description.
void CMainFrame::UpdateCommands() {
    CTextDoc* doc = ActiveDocument();
    bool any = doc != nullptr;
    for (QAction* action :
         {m_closeAction, m_saveAction, m_saveAsAction, m_propertiesAction, m_newWindowAction,
          m_readOnlyAction, m_closeAllAction, m_saveAllAction, m_exportAction, m_companionAction,
          m_gotoLineAction, m_printAction, m_printPreviewAction})
        action->setEnabled(any);
    m_reloadAction->setEnabled(any && !doc->PathName().empty());
    m_undoAction->setEnabled(any && doc->GetUndoManager().CanUndo());
    m_redoAction->setEnabled(any && doc->GetUndoManager().CanRedo());
    m_readOnlyAction->setChecked(any && doc->IsReadOnly());
    QStringList undo = UndoList();
    QStringList redo = RedoList();
    m_undoAction->setText(undo.isEmpty() ? QString("&Undo") : QString("&Undo %1").arg(undo.front()));
    m_redoAction->setText(redo.isEmpty() ? QString("&Redo") : QString("&Redo %1").arg(redo.front()));
    UpdateEditingCommands();
}

QStringList CMainFrame::UndoList() const {
    QStringList out;
    if (CTextDoc* doc = ActiveDocument())
        for (const std::string& text : doc->GetUndoManager().UndoDescriptions(kUndoListLength))
            out << Q(text);
    return out;
}

QStringList CMainFrame::RedoList() const {
    QStringList out;
    if (CTextDoc* doc = ActiveDocument())
        for (const std::string& text : doc->GetUndoManager().RedoDescriptions(kUndoListLength))
            out << Q(text);
    return out;
}

// Stops early when Undo returns false, so asking for 5 steps with only 3 available undoes those 3
// and stops. Commands and titles are refreshed even when no document is active.
void CMainFrame::UndoSteps(int count) {
    if (CTextDoc* doc = ActiveDocument())
        for (int i = 0; i < count && doc->Undo(); ++i) {
        }
    UpdateCommands();
    UpdateTitles();
}

void CMainFrame::RedoSteps(int count) {
    if (CTextDoc* doc = ActiveDocument())
        for (int i = 0; i < count && doc->Redo(); ++i) {
        }
    UpdateCommands();
    UpdateTitles();
}

// A newly active window re-points the find dialogs, refreshes everything and checks whether its
// file changed on disk.
void CMainFrame::OnSubWindowActivated(QMdiSubWindow*) {
    PointDialogsAtActiveView();
    UpdateTitles();
    UpdateCommands();
    UpdateStatusPanes();
    if (CTextDoc* doc = ActiveDocument())
        CheckExternalChange(*doc);
}

// A check while closing is skipped, since its question would come up over windows that are going
// away.
void CMainFrame::CheckExternalChange(CTextDoc& doc) {
    // The question itself takes the focus and gives it back: that must not ask again.
    if (m_checkingExternal || m_closingAll)
        return;
    m_checkingExternal = true;
    doc.CheckForExternalChange(true);
    m_checkingExternal = false;
    UpdateTitles();
    UpdateStatusPanes();
}

// A minimized window is restored first; a pending modal dialog is raised over the frame so its
// question stays in front.
void CMainFrame::BringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    if (QWidget* popup = QApplication::activeModalWidget()) {
        popup->raise();
        popup->activateWindow();
    }
}

// An empty name does nothing; without a macro runner the request only shows a note in the status
// bar.
void CMainFrame::RunMacroRequest(const std::string& name) {
    if (name.empty())
        return;
    Trace("Running macro '%s' requested on the command line\n", name.c_str());
    if (!m_macroRunner) {
        ShowStatus(StrFormat("Macro '%s' not run: no macros are available", name.c_str()));
        return;
    }
    m_macroRunner(name);
}

// The status note names both the document's path and its autosave file, so the user knows where
// the text came from.
void CMainFrame::RecoveryLoaded(CTextDoc& doc) {
    if (CChildFrame* child = FirstChildOf(doc))
        Activate(child);
    UpdateTitles();
    ShowStatus(StrFormat("Recovered \"%s\" from its autosave file \"%s\": save it to keep the recovered text",
                         doc.PathName().c_str(), doc.AutosavePathName().c_str()));
}

void CMainFrame::NoteUserInput() {
    m_lastInput = std::chrono::steady_clock::now();
}

// Returns how many documents were written. With an idle setting of 30 and 10 seconds since the
// last input, it writes nothing; each document then decides with the nanosecond time whether it is
// due.
int CMainFrame::AutosaveTick() {
    const CPreferences& prefs = Prefs();
    if (!prefs.AutoSave())
        return 0;
    double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_lastInput).count();
    if (idle < prefs.AutoSaveIdlePer())
        return 0;
    int written = 0;
    int64_t now = NowNs();
    for (CTextDoc* doc : Documents())
        if (doc->IsAutosaveDue(now) && doc->AutosaveNow())
            ++written;
    return written;
}

// Turning syntax off drops every document's language. Turning it on picks one only for saved
// documents without a language, using the path and the first line (empty when the buffer has no
// lines). Every document is recoloured when its language changes.
void CMainFrame::ApplyPreferences() {
    ApplyTabSettings();
    const CPreferences& prefs = Prefs();
    for (CTextDoc* doc : Documents()) {
        if (!prefs.UseSyntax() && doc->Language()) {
            doc->SetLanguage(nullptr);
            doc->RecolourAll();
        } else if (prefs.UseSyntax() && !doc->Language() && !doc->PathName().empty()) {
            std::string firstLine(doc->Buffer().LineCount() > 0 ? doc->Buffer().LineText(0)
                                                                : std::string_view());
            doc->SetLanguage(Languages().ChooseLanguage(doc->PathName(), &firstLine));
            doc->RecolourAll();
        }
        // Every document gets the new undo limit, whether or not its language changed.
        doc->OnPreferencesChanged(prefs.UndoMax());
    }
    for (CChildFrame* child : Children())
        child->View()->ApplyPreferences();
    if (OutputWindow* output = Output())
        output->ApplyFont(prefs.Font(FontRole::OutputWindow));
    UpdateTitles();
    UpdateStatusPanes();
}

// ---- Command handlers ------------------------------------------------------------------------------

void CMainFrame::OnFileOpen() {
    // A batch run only notes the dialog. Otherwise the dialog starts in the active document's
    // folder; selected files that fail to open are passed over here.
    if (IsBatchRun()) {
        BatchNote("Open", "Open a file", "Cancel");
        return;
    }
    CTextDoc* active = ActiveDocument();
    OpenFileDialog dialog(Languages().FileFilter(), active ? active->Language() : nullptr, this);
    if (active && !active->PathName().empty())
        dialog.setDirectory(Q(FolderPart(active->PathName())));
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.RememberFileType();
    for (const QString& file : dialog.selectedFiles())
        OpenDocument(file.toStdString());
}

void CMainFrame::OnFileClose() {
    if (CTextDoc* doc = ActiveDocument())
        CloseDocument(*doc);
}

void CMainFrame::OnFileSave() {
    if (CTextDoc* doc = ActiveDocument())
        SaveDocument(*doc);
}

void CMainFrame::OnFileSaveAs() {
    if (CTextDoc* doc = ActiveDocument())
        SaveDocumentAs(*doc);
}

// Titles and panes refresh even when no document was active.
void CMainFrame::OnFileReload() {
    if (CTextDoc* doc = ActiveDocument())
        doc->ReloadCommand();
    UpdateTitles();
    UpdateStatusPanes();
}

void CMainFrame::OnFileProperties() {
    CTextDoc* doc = ActiveDocument();
    if (!doc)
        return;
    if (IsBatchRun()) {
        BatchNote("Properties", doc->PathDisplayName(), "OK");
        return;
    }
    PropertiesDialog dialog(*doc, Languages(), this);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Apply();
    UpdateTitles();
    UpdateStatusPanes();
}

// Files chosen in the history dialog open once it closes, whichever way it closed.
void CMainFrame::OnFileHistory() {
    if (IsBatchRun()) {
        BatchNote("File History", "File History", "Done");
        return;
    }
    FileHistoryDialog dialog(FileHistory(), this);
    dialog.exec();
    for (const std::string& path : dialog.FilesToOpen())
        OpenDocument(path);
}

void CMainFrame::OnToggleReadOnly() {
    if (CTextDoc* doc = ActiveDocument())
        doc->ToggleReadOnly();
    UpdateCommands();
}

// The preferences are stored and applied only when the sheet is accepted; Cancel changes nothing.
void CMainFrame::OnPreferences() {
    if (IsBatchRun()) {
        BatchNote("Preferences", "Preferences", "Cancel");
        return;
    }
    PreferencesSheet sheet(Prefs(), this);
    if (sheet.exec() == QDialog::Accepted) {
        sheet.Apply();
        Prefs().Save();
        ApplyPreferences();
    }
}

void CMainFrame::OnWindowNew() {
    if (CTextDoc* doc = ActiveDocument())
        NewWindow(*doc);
}

void CMainFrame::OnAbout() {
    QString text = QString("<b>Korvanel %1</b><br>A programmer's text editor.").arg(KORV_VERSION);
    if (IsBatchRun()) {
        BatchNote("About Korvanel", text.toStdString(), "OK");
        return;
    }
    QMessageBox::about(this, "About Korvanel", text);
}

// ---- Events ----------------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Macros may keep the window open, and so may any refused save question; in both cases nothing
    // is torn down.
    if (!MacrosAllowClose() || !SaveAllModified()) {
        event->ignore();
        return;
    }
    // The hook runs before the layout is saved and the windows are closed, while every document is
    // still open.
    if (m_closingHook)
        m_closingHook();
    SaveLayout();
    // Already asked by SaveAllModified, so the windows now close without asking again.
    m_closingAll = true;
    for (CChildFrame* child : Children())
        child->close();
    m_closingAll = false;
    event->accept();
}

// Only drags that carry URLs are accepted; the drop handler then opens the local files among them.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    bool any = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        any = true;
        OpenDocument(url.toLocalFile().toStdString());
    }
    // The drop is accepted only when at least one local file was opened; other URLs are ignored.
    if (any)
        event->acceptProposedAction();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Both the ShortcutOverride and the KeyPress of a key are offered to the language keys; a key
    // they take goes no further and still counts as user input.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        LanguageKeyEvent(watched, event)) {
        NoteUserInput();
        return true;
    }
    // Only key presses, mouse presses and wheel turns reset the idle time; mouse moves do not, so
    // they never delay autosave.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        NoteUserInput();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace korv
