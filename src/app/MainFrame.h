// The editor's main window: the MDI area with the document windows (tabbed as the preferences
// say), the menus, toolbars and status bar, the open documents, dropping files, the autosave
// timer and the external-change check when a document window is activated.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QTimer;
class QToolButton;

namespace korv {

class CChildFrame;
class CTextDoc;
class CTextView;
class DocumentStreamReader;
class FindDialog;
class FindToolbarBox;
class FtpTransferList;
struct FtpProfile;
class RecentFileList;
class ReplaceDialog;
class OutputWindow;
struct FindInFilesRequest;
struct KeyRow;
struct LanguageEntry;
struct LanguageMenuState;
class MacroManager;
struct MacroState;
struct PaletteEntry;
struct ToolsState;
struct ProjectState;
struct Tag;
struct TagsState;
class TagsManager;
class TagsView;
class CProjectDoc;
class ProjectNode;
class ProjectSet;
class ProjectView;
struct ProjectWorkspace;

// What the find dialogs start with: a selection within one line, else the word at the cursor.
std::string FindSeed(const CTextView& view);

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // The property of a menu item or toolbar button that names the editing command it runs.
    static constexpr const char* kCommandIdProperty = "commandId";
    // Set on menu entries that are lists rather than commands (recent files and projects, the
    // window list, placeholders), and on menus made only of such entries: the palette skips them.
    static constexpr const char* kListEntryProperty = "listEntry";
    // The name the palette lists a menu item by when its text is not enough (a macro shown in
    // its folder's submenu is listed by its whole name, "C\\CommentLines").
    static constexpr const char* kPaletteNameProperty = "paletteName";

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_mdiArea; }

    // ---- Documents ------------------------------------------------------------------------------
    // File New: an untitled document in a new window.
    CTextDoc* NewDocument();
    // Opens the file in a new window, or activates the window that already shows it. nullptr when
    // it could not be opened (the user has been told).
    CTextDoc* OpenDocument(const std::string& path);
    // A file on an FTP server: an "ftp://" URL, or the "//host/path" of a file the history
    // remembers with its site (MainFrameFtp.cpp). nullptr when `path` names none; `handled` says
    // whether it did.
    CTextDoc* OpenFtpPath(const std::string& path, bool& handled);
    // Opens the file of an FTP site (the open window of that file when there is one).
    CTextDoc* OpenFtpFile(const FtpProfile& profile, const std::string& remotePath);
    // The FTP commands of the File menu: the FTP Open and FTP Save as dialogs, the profile
    // editor and the transfer list (MainFrameFtp.cpp).
    void OnFtpOpen();
    void OnFtpSaveAs();
    void OnFtpProfiles();
    void ShowFtpTransfers();
    FtpTransferList* FtpTransfers() const { return m_ftpTransfers; }
    // Queues the downloads of remote files; each opens in a window when it has arrived whole.
    void DownloadFtpFiles(const FtpProfile& profile, const std::vector<std::string>& remotePaths);
    // Saves the document as a file of the site (its window and history follow); false when the
    // upload failed (the document keeps its name and stays modified).
    bool SaveDocumentToFtp(CTextDoc& doc, const FtpProfile& profile, const std::string& remotePath);
    bool SaveDocument(CTextDoc& doc);
    bool SaveDocumentAs(CTextDoc& doc);
    // A macro's FileSaveAs: saves under `path` without asking (MainFrameMacroSide.cpp); false
    // when the save failed (the user has been told).
    bool SaveDocumentUnder(CTextDoc& doc, const std::string& path);
    // Titles, commands and status panes brought up to date after a change no key or menu made.
    void RefreshCommandState();
    // Asks whether to save a modified document (Yes/No/Cancel); false for Cancel or a failed save.
    bool SaveModified(CTextDoc& doc);
    // The save-all of closing: asks for every modified document; false when the user cancelled.
    bool SaveAllModified();
    // Closes every window of the document, asking first when it is modified.
    bool CloseDocument(CTextDoc& doc);
    std::vector<CTextDoc*> Documents() const;
    CTextDoc* ActiveDocument() const;
    CChildFrame* ActiveChild() const;
    // The model of the active window's text view; nullptr with no document.
    CTextView* ActiveView() const;
    std::vector<CChildFrame*> Children() const;
    // Window > New Window: another window on the document.
    CChildFrame* NewWindow(CTextDoc& doc);
    // The document's title as windows show it: the file name (or the full path when
    // "DisplayFullPath" is on), " *" while modified, " (encrypted)" with a passphrase,
    // " [read-only]" while it may not be changed.
    std::string DocumentTitle(const CTextDoc& doc) const;

    // ---- The frame ------------------------------------------------------------------------------
    void ShowStatus(const std::string& text);
    QString StatusText() const;
    // The status bar's panes: "Ln %s/%s, Col %s", INS or OVR, READ, the file type and the language.
    QString CaretPane() const;
    QString ModePane() const;
    QString FileTypePane() const;
    QString LanguagePane() const;
    // "READ" while the active document is read-only, else empty.
    QString ReadOnlyPane() const;
    QString EncodingPane() const;
    // Brings the window to the front, restoring it when minimised (a second start, message 0x8003).
    void BringToFront();
    // Applies changed preferences: document tabs, the open documents and their windows.
    void ApplyPreferences();
    void SetRecentFiles(RecentFileList* recentFiles);
    // Run by the close sequence after the save-all: "Last project" and the workspace.
    void SetClosingHook(std::function<void()> hook) { m_closingHook = std::move(hook); }
    // Runs a macro by name (message 0x8006); the macro manager installs the runner.
    void SetMacroRunner(std::function<bool(const std::string&)> runner) { m_macroRunner = std::move(runner); }
    void RunMacroRequest(const std::string& name);
    // A document was read from its autosave file: its window is shown and the user told.
    void RecoveryLoaded(CTextDoc& doc);
    // One turn of the autosave timer: when the user has been idle for the idle period, every
    // document that is due is autosaved. Answers how many were written.
    int AutosaveTick();
    void NoteUserInput();
    // The undo and redo drop-downs' entries for the active document.
    QStringList UndoList() const;
    QStringList RedoList() const;
    // Undoes (or redoes) the given number of steps, as choosing an entry of a drop-down does.
    void UndoSteps(int count);
    void RedoSteps(int count);

    // ---- For the child windows ------------------------------------------------------------------
    bool CanCloseChild(CChildFrame& child);
    void ChildClosed(CChildFrame& child);

    // ---- Commands -------------------------------------------------------------------------------
    void OnFileOpen();
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileReload();
    void OnFileProperties();
    void OnFileHistory();
    void OnToggleReadOnly();
    void OnPreferences();
    void OnWindowNew();
    void OnAbout();
    // Saves every modified document (an untitled one through Save As); false when one was not
    // saved.
    bool SaveAll();
    // Closes every document, asking first for the modified ones; false when the user cancelled.
    bool CloseAll();
    // File > Export: asks for an HTML file name, then exports the selection or the whole document.
    void OnFileExport();
    // Exports the active window's selection (the whole document when nothing is selected) as
    // HTML. Refuses a path that is the file of an open document.
    bool ExportActiveView(const std::string& path);
    // An export onto the file of an open document would replace its text on disk: refused
    // with a message (true) before anything is written.
    bool RefuseExportOverOpenDocument(const std::string& path);
    // Opens the header of a source file, the source of a header.
    void OnOpenCompanion();
    // File > Page Setup, Print and Print Preview (app/MainFramePrinting.cpp).
    void OnFilePageSetup();
    void OnFilePrint();
    void OnFilePrintPreview();
    // Prints the active document on `printer` with the page setup; false (the user told) when
    // there is nothing to print, the margins leave no room or the device cannot be painted on.
    bool PrintActiveDocument(QPrinter& printer);
    // Edit > Go to Line: asks for a line number, then GotoLine.
    void OnGotoLine();
    // Moves the caret to the start of the line (counting from 1, clamped) and scrolls it into
    // the middle of the window when it is not shown.
    bool GotoLine(int line);
    // Opens the file (or activates its window) with the caret at the start of the line, counted
    // from 1 and clamped: an automation request, an output line, a tag.
    bool OpenDocumentAtLine(const std::string& path, int line);
    // The command palette: every command with its prompt and key; runs the one chosen.
    void OnCommandPalette();
    std::vector<PaletteEntry> PaletteEntries();
    // The frame's own actions and every action its menu bar reaches (submenus included), each
    // once; menus marked as lists are not entered.
    std::vector<QAction*> FrameActions() const;
    // Help > Keys: the keys of the text view and of the menus.
    void OnKeys();
    std::vector<KeyRow> KeyRows() const;
    // View > Line wrap and View > Show invisibles, on the active window.
    void OnToggleLineWrap();
    void OnToggleShowInvisibles();
    void OnToggleUtf8();
    // Runs an editing command (by identifier) on the active view, as its menu item does.
    bool RunEditCommand(int id);
    // The menu item of an editing command; nullptr when it has none.
    QAction* CommandAction(int id) const;
    // The modeless find and replace dialogs (made on first use), pointed at `view` and filled
    // with the selection or the word at the cursor.
    void ShowFindDialog(CTextView& view);
    void ShowReplaceDialog(CTextView& view);
    FindDialog* FindDialogWindow() const { return m_findDialog; }
    ReplaceDialog* ReplaceDialogWindow() const { return m_replaceDialog; }
    FindToolbarBox* FindBox() const { return m_findBox; }

    // ---- Tools and the output window (MainFrameTools.cpp) ---------------------------------------
    // Runs user tool number `index` (the Tools menu's item); false when it could not be started.
    bool RunTool(int index);
    // Find in Files: the dialog, then the search into the "Find In Files" pane.
    void OnFindInFiles();
    // Starts a search (a pattern that does not compile is reported, and false).
    bool StartFindInFiles(const FindInFilesRequest& request);
    // Next/Prev Error/Tag on the output pane shown; false when there is no further line.
    bool OnNextError();
    bool OnPrevError();
    // Stops the run of the output pane shown.
    void OnStopTool();
    // Tools > Customize Tools: the "&Tools Menu Entries" page.
    void OnCustomizeTools();
    // The user tools' items after the placeholder (also each time the menu opens).
    void RebuildToolsMenu();
    QMenu* ToolsMenu() const;
    OutputWindow* Output() const;
    // Opens the file (or activates its window) at the line, counted from 1 and clamped.
    bool OpenAtLine(const std::string& path, int line);

    // ---- Tags (MainFrameTags.cpp) -----------------------------------------------------------------
    TagsManager& Tags();
    TagsView* TagsPane() const;
    // Follows the open projects: their top items, settings and the reading of their tags file.
    void SyncTags();
    // Tags > Update Tags: runs the generator of the active project.
    void OnUpdateTags();
    // Tags > Jump to Tag: the name at the caret (or selected) in the active project's tags.
    void OnJumpToTag();
    // All definitions of the name in the active project: one is jumped to, several are offered.
    bool JumpToTagName(const std::string& name);
    // Opens the tag's file at its line or at the line its pattern finds.
    bool JumpToTag(uint64_t project, const Tag& tag);
    // A document was saved (automatic updates wait for one).
    void NoteTagsSaved(const std::string& path);

    // ---- Macros (MainFrameMacros.cpp) -------------------------------------------------------------
    MacroManager& Macros();
    // Macro > Macros...: the dialog; Macro > Record Macro/Stop Recording; the quick macro's
    // record toggle and its play command.
    void OnMacrosDialog();
    void OnRecordMacro();
    void OnQuickMacroRecord();
    void OnQuickMacroPlay();
    // A macro command (37000-37999): runs the macro of that identifier, or sounds the refusal.
    bool RunMacroCommand(int id);
    // Runs the macro (or, with `fileRequest`, the file a request names) as one undoable step of
    // the active document; true when it ran to its end.
    bool RunMacroNamed(const std::string& name, bool fileRequest = false);

    // ---- Projects and the workspace (MainFrameProject.cpp) ---------------------------------------
    ProjectSet& Projects();
    ProjectView* ProjectPane() const;
    void SetRecentProjects(RecentFileList* recent);
    // Opens a project file as the main project (closing the open ones, with their save
    // questions) or inserted beside them; the current folder becomes the project's.
    CProjectDoc* OpenProject(const std::string& path, bool insert);
    // Creates and saves a new project (as a sub-project of the active one when `sub`).
    CProjectDoc* CreateProject(const std::string& path, bool sub);
    // Closes the main project and all open projects; false when the user cancelled a save.
    bool CloseMainProject();
    void SaveProjectsAtExit();
    std::string MainProjectPath() const;
    int AddFilesToProject(ProjectNode* target, const std::vector<std::string>& paths);
    void OnNewProject(bool sub);
    void OnOpenProject(bool insert);
    void OnAddFilesToProject();
    void OnNewHeading();
    void OnRemoveProjectItems();
    void OnOpenProjectItems();
    void OnProjectSettings();
    // Project items: copied or moved (menu and drag), files of an FTP site added.
    int CopyProjectItems(const std::vector<ProjectNode*>& nodes, ProjectNode* target, bool move);
    void OnCopyProjectItems(bool move);
    int AddFtpFilesToProject(ProjectNode* target, const FtpProfile& profile,
                             const std::vector<std::string>& paths);
    void OnAddFtpFilesToProject();
    // The window with Alt number `alt` to the front; its Window-menu label ("title\tAlt+n").
    bool ActivateAltWindow(int alt);
    QString WindowMenuText(CChildFrame* child);
    // Runs project command `index` of the active project; its item stops it while it runs.
    bool RunProjectCommand(int index);
    bool ProjectCommandRunning() const;
    void RebuildProjectMenu();
    // The open windows as the project file and the registry keep them, and their reopening.
    ProjectWorkspace CaptureWorkspace();
    void RestoreWorkspace(const ProjectWorkspace& workspace);
    bool RestoreRegistryWorkspace(const std::string& name);
    void SaveRegistryWorkspace(const std::string& name);

    // ---- The language menu (MainFrameLanguageMenu.cpp) -------------------------------------------
    // Shows the menu of the active document's language (building it the first time), or none.
    void UpdateLanguageMenu();
    QMenu* LanguageMenuShown() const;
    // A macro's command identifier by name (0: none); the macro manager installs it.
    void SetMacroLookup(std::function<int(const std::string&)> lookup);
    // View > Reload Syntax Files: the language menu goes, the files are read, the menu comes back.
    void OnReloadSyntaxFiles();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreateEditingActions();
    void UpdateEditingCommands();
    void CreateEditMenuCommands();
    void CreateBookmarkToolBar();
    void CreateToolsMenu();
    void CreateProjectMenu();
    void CreateTagsMenu();
    void CreateMacroMenu();
    void UpdateMacroMenu();
    // Offers a recording still open for saving and keeps the command identifiers; false: stay open.
    bool MacrosAllowClose();
    // A document closed while a macro runs lives until the run has ended.
    void HoldWhileMacroRuns(std::unique_ptr<CTextDoc>& doc);
    bool RunMacroRequestText(const std::string& request);
    void ProjectsChanged();
    void ReapStoppedTools();
    // Stops every tool and search and joins their workers (quitting).
    void ShutdownTools();
    // Makes the menu item (or toolbar button) of an editing command.
    QAction* MakeCommandAction(int id, const char* label, const char* shortcut, const char* prompt);
    // The dialogs follow the active window; they forget a view that is closing.
    void PointDialogsAtActiveView();
    // The focus back to the active view when a find or replace dialog closes.
    void ReturnToView();
    void RestoreLayout();
    void SaveLayout();
    void ApplyTabSettings();
    void UpdateRecentMenu();
    void UpdateWindowMenu();
    void UpdateCommands();
    void UpdateStatusPanes();
    void UpdateTitles();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void CheckExternalChange(CTextDoc& doc);
    CChildFrame* AddChild(CTextDoc& doc);
    CChildFrame* FirstChildOf(const CTextDoc& doc) const;
    void Activate(CChildFrame* child);
    void AddToRecent(const std::string& path);
    void CreateFtpCommands();
    // A document whose text has arrived from a site (read by `reader`): into a new window
    // (nullptr: not held).
    CTextDoc* AdoptFtpText(const FtpProfile& profile, const std::string& remotePath,
                           DocumentStreamReader& reader);
    // The open document of `path` (its window activated), else a new one that `load` fills,
    // shown in a window of its own and added to the recent files; nullptr when `load` fails
    // (and has told the user why).
    CTextDoc* OpenAndShow(const std::string& path, const std::function<bool(CTextDoc&)>& load);
    void DestroyDocument(CTextDoc& doc);
    void CreateLanguageMenuCommands();
    void RemoveLanguageMenu();
    void DropLanguageMenus();
    void RunLanguageEntry(const LanguageEntry& entry);
    // A key of the shown language menu: taken from the main keys and run.
    bool LanguageKeyEvent(QObject* watched, QEvent* event);

    QMdiArea* m_mdiArea;
    std::vector<std::unique_ptr<CTextDoc>> m_documents;
    int m_untitledCount = 0;
    bool m_closingAll = false;
    bool m_checkingExternal = false;
    RecentFileList* m_recentFiles = nullptr;
    std::function<void()> m_closingHook;
    std::function<bool(const std::string&)> m_macroRunner;
    QTimer* m_autosaveTimer;
    std::chrono::steady_clock::time_point m_lastInput;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_undoMenu = nullptr;
    QMenu* m_redoMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QAction* m_exitAction = nullptr;
    std::vector<QAction*> m_recentActions;
    QAction* m_newAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_closeAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_reloadAction = nullptr;
    QAction* m_propertiesAction = nullptr;
    QAction* m_historyAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_readOnlyAction = nullptr;
    QAction* m_preferencesAction = nullptr;
    QAction* m_newWindowAction = nullptr;
    QAction* m_cascadeAction = nullptr;
    QAction* m_tileAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_saveAllAction = nullptr;
    QAction* m_closeAllAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_companionAction = nullptr;
    QAction* m_pageSetupAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_printPreviewAction = nullptr;
    QAction* m_gotoLineAction = nullptr;
    QAction* m_paletteAction = nullptr;
    QAction* m_keysAction = nullptr;
    QAction* m_lineWrapAction = nullptr;
    QAction* m_invisiblesAction = nullptr;
    QAction* m_utf8Action = nullptr;
    QAction* m_ftpOpenAction = nullptr;
    QAction* m_ftpSaveAsAction = nullptr;
    QAction* m_ftpProfilesAction = nullptr;
    QAction* m_ftpTransfersAction = nullptr;
    FtpTransferList* m_ftpTransfers = nullptr;
    QDockWidget* m_ftpTransferDock = nullptr;
    // Editing commands in the menus, by command identifier.
    std::vector<std::pair<int, QAction*>> m_commandActions;
    FindDialog* m_findDialog = nullptr; // children of the frame, kept once made
    ReplaceDialog* m_replaceDialog = nullptr;
    FindToolbarBox* m_findBox = nullptr;
    QLabel* m_caretPane = nullptr;
    QLabel* m_modePane = nullptr;
    QLabel* m_typePane = nullptr;
    QLabel* m_languagePane = nullptr;
    QLabel* m_readOnlyPane = nullptr;
    QLabel* m_encodingPane = nullptr;
    std::unique_ptr<ToolsState> m_tools;
    std::unique_ptr<ProjectState> m_project;
    std::unique_ptr<TagsState> m_tags;
    std::unique_ptr<LanguageMenuState> m_languageMenus;
    std::unique_ptr<MacroState> m_macros;
};

} // namespace korv
