// The main frame's commands for the whole editor: Save All and Close All, the HTML export, the
// companion file, Go to Line, the line-wrap, invisibles and UTF-8 toggles of the View menu, the command
// palette and the list of keys.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MainFrameLanguageMenu.h"
#include "document/CTextDoc.h"
#include "document/CompanionFile.h"
#include "document/HtmlExport.h"
#include "document/LineBuffer.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/KeyBindings.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"
#include "ui/BatchMode.h"
#include "ui/CommandPalette.h"
#include "ui/ExportDialog.h"
#include "ui/GotoLineDialog.h"
#include "ui/KeysDialog.h"
#include "ui/QtText.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace korv {
namespace {

// The commands that need the arguments of a macro call (a character, a text, a range, the find
// and replace texts): no key or menu can give them, so the palette leaves them out.
bool TakesMacroArguments(int id) {
    switch (id) {
    case kCmdTypeChar:
    case kCmdTypeText:
    case kCmdReplaceText:
    case kCmdFindText:
    case kCmdReplaceAll:
        return true;
    default:
        return false;
    }
}

// A menu label as a name: "Sa&ve All" is "Save All", "Go to &Line...\tCtrl+G" is "Go to Line".
QString PlainLabel(const QString& label) {
    // Only the text before the first tab is kept, so the key text that a label carries after a tab
    // never reaches the name.
    QString text = label.section('\t', 0, 0);
    // A doubled ampersand stands for a literal one, so it is parked in a control character while
    // the mnemonic marks are removed, then put back: "Save && E&xit" gives "Save & Exit".
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    // A trailing ellipsis goes too, so "Go to &Line...\tCtrl+G" ends as "Go to Line".
    if (text.endsWith("..."))
        text.chop(3);
    return text.trimmed();
}

// The keys shown for a menu item: its shortcut, or the key the text view binds, named in the
// label after a tab.
QString ActionKeys(const QAction& action) {
    // A real shortcut wins, in portable text such as "Ctrl+G"; otherwise the text after the
    // label's first tab is used, which is empty when the label has none.
    if (!action.shortcut().isEmpty())
        return action.shortcut().toString(QKeySequence::PortableText);
    return action.text().section('\t', 1, 1);
}

// Collects every default binding of the command, so a command bound to two keys gives both joined
// by ", "; the result is empty when no binding names the id.
QString BoundKeys(int id) {
    QStringList keys;
    for (const KeyBinding& binding : DefaultKeyBindings())
        if (binding.command == id)
            keys << Q(KeyText(binding.key, binding.modifiers));
    return keys.join(", ");
}

// Compares device and inode, so two different spellings of one file (a relative path, a link)
// still match; if either path cannot be stat'ed, for example an export target that does not exist
// yet, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat one, two;
    if (::stat(a.c_str(), &one) != 0 || ::stat(b.c_str(), &two) != 0)
        return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

} // namespace

// ---- Documents -------------------------------------------------------------------------------------

bool CMainFrame::SaveAll() {
    // Only modified documents are saved; untitled ones are first activated so that the name prompt
    // shows which document it is for.
    for (CTextDoc* doc : Documents()) {
        if (!doc->IsModified())
            continue;
        // An untitled document asks for its name: show which one is meant.
        if (doc->PathName().empty())
            Activate(FirstChildOf(*doc));
        // The first failed or cancelled save stops the loop and returns false: later documents
        // stay unsaved and the titles and commands are not refreshed.
        if (!SaveDocument(*doc))
            return false;
    }
    UpdateTitles();
    UpdateCommands();
    return true;
}

bool CMainFrame::CloseAll() {
    // Nothing is closed unless every modified document could be saved first; a false answer there
    // leaves all windows open.
    if (!SaveAllModified())
        return false;
    // The flag is raised only while the loop closes the children and is lowered right after.
    m_closingAll = true;
    for (CChildFrame* child : Children())
        child->close();
    m_closingAll = false;
    UpdateTitles();
    UpdateCommands();
    UpdateStatusPanes();
    return true;
}

void CMainFrame::OnFileExport() {
    CTextDoc* doc = ActiveDocument();
    if (!doc || !ActiveView())
        return;
    // An untitled document uses its title; a saved one uses only the file name of its path.
    const std::string title = doc->PathName().empty() ? doc->Title() : FileNamePart(doc->PathName());
    // A title ending in " *" loses those two characters, so "notes.txt *" proposes "notes.txt".
    const std::string name = title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0
                                 ? title.substr(0, title.size() - 2)
                                 : title;
    // In a batch run no dialog is shown: the note records the dialog, the proposed name with
    // ".html" appended and the answer "Cancel", and nothing is exported.
    if (IsBatchRun()) {
        BatchNote("Export", name + ".html", "Cancel");
        return;
    }
    // The dialog opens in the document's folder, or with no folder for an untitled document.
    ExportDialog dialog(Q(name), doc->PathName().empty() ? QString() : Q(FolderPart(doc->PathName())), this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only the first selected file is exported to.
    ExportActiveView(dialog.selectedFiles().front().toStdString());
}

// Untitled documents have no file and are skipped; the first open document whose file is the same
// as the target gets a warning and a true answer.
bool CMainFrame::RefuseExportOverOpenDocument(const std::string& path) {
    for (CTextDoc* doc : Documents()) {
        if (!doc->PathName().empty() && SameFile(doc->PathName(), path)) {
            CurrentPrompter().Message(
                StrFormat("Couldn't export to '%s': it is the file of an open document. Choose another name.",
                          path.c_str()),
                PromptIcon::Warning);
            return true;
        }
    }
    return false;
}

bool CMainFrame::ExportActiveView(const std::string& path) {
    CTextView* view = ActiveView();
    if (!view)
        return false;
    // The overwrite question cannot tell that the file chosen is one being edited.
    if (RefuseExportOverOpenDocument(path))
        return false;
    // The selection is normalised so that start comes before end; an empty selection exports the
    // whole document, passed as 0, 0, -1, -1, and any other exports just the selected range.
    TEXTRANGE range = view->Selection();
    range.Normalise();
    bool written = range.IsEmpty() ? Export(view->Document(), path, "HTML", 0, 0, -1, -1)
                                   : Export(view->Document(), path, "HTML", range.start.line, range.start.col,
                                            range.end.line, range.end.col);
    // The status line changes only when the export succeeded.
    if (written)
        ShowStatus(StrFormat("Exported to %s", path.c_str()));
    return written;
}

void CMainFrame::OnOpenCompanion() {
    CTextDoc* doc = ActiveDocument();
    if (!doc)
        return;
    const std::string path = doc->PathName();
    // The companion is opened through OpenDocument; the status message appears only when opening
    // failed and no companion could be found at all, so a companion that exists but fails to open
    // gives no message here.
    if (!OpenCompanionFile(
            path, [this](const std::string& companion) { return OpenDocument(companion) != nullptr; }))
        if (FindCompanionFile(path).empty())
            ShowStatus(StrFormat("No companion file of %s was found",
                                 path.empty() ? doc->Title().c_str() : FileNamePart(path).c_str()));
}

// ---- Moving about ----------------------------------------------------------------------------------

void CMainFrame::OnGotoLine() {
    CTextView* view = ActiveView();
    if (!view)
        return;
    const int count = view->Buffer().LineCount();
    if (IsBatchRun()) {
        // In a batch run the note records the prompt with the valid range, e.g. "Line number (1 -
        // 120)", and the answer "Cancel".
        BatchNote("Go To Line", StrFormat("Line number (1 - %d)", count), "Cancel");
        return;
    }
    // The dialog starts at the cursor's line shown 1-based and is limited by the buffer's line
    // count.
    GotoLineDialog dialog(view->Cursor().line + 1, count, this);
    if (dialog.exec() == QDialog::Accepted)
        GotoLine(dialog.Line());
    // Focus goes back to the text whether the dialog was accepted or cancelled.
    ReturnToView();
}

bool CMainFrame::GotoLine(int line) {
    CTextView* view = ActiveView();
    if (!view)
        return false;
    const int target = std::clamp(line, 1, std::max(1, view->Buffer().LineCount())) - 1;
    // The cursor goes to column 0; when that leaves it out of sight, the first row shown is the
    // line's row less half the rows shown, e.g. row 300 with 40 rows shown starts at 280, clamped
    // between 0 and MaxFirstRow.
    view->SetCursor({target, 0});
    // A far jump puts the line in the middle of the window, where its surroundings show.
    if (!view->IsCursorVisible())
        view->ScrollToRow(
            std::clamp(view->RowOfLine(target) - view->RowsShown() / 2, 0, view->MaxFirstRow()));
    view->EnsureCursorVisible();
    // The text widget is repainted and takes the focus so typing continues at the new line.
    if (CChildFrame* child = ActiveChild()) {
        child->View()->viewport()->update();
        child->View()->setFocus();
    }
    UpdateStatusPanes();
    return true;
}

// GotoLine acts on the active view, so the document opened must also be the active one, otherwise
// the line move would land in another document.
bool CMainFrame::OpenDocumentAtLine(const std::string& path, int line) {
    CTextDoc* doc = OpenDocument(path);
    if (!doc || ActiveDocument() != doc)
        return false;
    if (!GotoLine(line))
        return false;
    // The line logged is the one actually reached after clamping, 1-based.
    Trace("Opened %s at line %d\n", doc->PathName().c_str(), ActiveView()->Cursor().line + 1);
    return true;
}

// ---- What the window shows --------------------------------------------------------------------------

void CMainFrame::OnToggleLineWrap() {
    // ActiveView comes from ActiveChild, so when a view exists the child is there to repaint.
    if (CTextView* view = ActiveView()) {
        view->SetLineWrap(!view->LineWrap());
        ActiveChild()->View()->viewport()->update();
    }
    // Commands and status panes are refreshed even when there is no view.
    UpdateCommands();
    UpdateStatusPanes();
}

void CMainFrame::OnToggleUtf8() {
    if (CTextView* view = ActiveView()) {
        CTextDoc& doc = view->Document();
        // Only UTF-8 flips to Cp1252; any other encoding, Cp1252 included, becomes UTF-8.
        doc.SetEncoding(doc.Encoding() == TextEncoding::Utf8 ? TextEncoding::Cp1252 : TextEncoding::Utf8);
        ShowStatus(StrFormat("The document is read as %s", EncodingName(doc.Encoding())));
    }
    UpdateCommands();
    UpdateStatusPanes();
}

// Unlike the other two toggles, this one refreshes the commands but not the status panes.
void CMainFrame::OnToggleShowInvisibles() {
    if (CTextView* view = ActiveView()) {
        view->SetShowInvisibles(!view->ShowInvisibles());
        ActiveChild()->View()->viewport()->update();
    }
    UpdateCommands();
}

// ---- The palette and the keys -----------------------------------------------------------------------

std::vector<QAction*> CMainFrame::FrameActions() const {
    // Actions are listed once each, in the order first met: the frame's direct children, then
    // every menu reachable from the menu bar; the set drops an action met a second time.
    std::vector<QAction*> out;
    std::set<QAction*> seen;
    auto take = [&](QAction* action) {
        if (seen.insert(action).second)
            out.push_back(action);
    };
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        take(action);
    std::function<void(const QMenu*, int)> walk = [&](const QMenu* menu, int depth) {
        // Menus flagged as list entries are skipped with all their items, and the walk stops below
        // a depth of 16.
        if (depth > 16 || menu->property(kListEntryProperty).toBool())
            return;
        for (QAction* action : menu->actions()) {
            take(action);
            if (action->menu())
                walk(action->menu(), depth + 1);
        }
    };
    for (QAction* top : menuBar()->actions())
        if (top->menu())
            walk(top->menu(), 0);
    return out;
}

// Commands are refreshed first so that the enabled states read below are current.
std::vector<PaletteEntry> CMainFrame::PaletteEntries() {
    UpdateCommands();
    std::vector<PaletteEntry> entries;
    const bool haveView = ActiveView() != nullptr;
    // Registry commands come first; each is enabled only when a view exists, and its prompt and
    // keys fall back to the menu item's status tip and shortcut when the registry and the bindings
    // give none.
    for (const CommandInfo& info : Commands().All()) {
        if (TakesMacroArguments(info.id))
            continue;
        PaletteEntry entry;
        entry.name = info.name;
        entry.prompt = info.prompt;
        QAction* item = CommandAction(info.id);
        if (entry.prompt.isEmpty() && item)
            entry.prompt = item->statusTip();
        entry.keys = BoundKeys(info.id);
        if (entry.keys.isEmpty() && item)
            entry.keys = ActionKeys(*item);
        entry.enabled = haveView;
        const int id = info.id;
        // The id is captured by value, so the entry runs the command on whatever view is active
        // when it is chosen.
        entry.run = [this, id] { RunEditCommand(id); };
        entries.push_back(std::move(entry));
    }
    // The frame's own commands: every action of the frame or reachable through the menu bar that
    // runs no named command (user tools, project commands, find in files...); the recent files,
    // the window list and placeholders are not commands.
    for (QAction* action : FrameActions()) {
        // The palette's own item, separators, items without text and submenu items are not
        // commands.
        if (action == m_paletteAction || action->isSeparator() || action->text().isEmpty() || action->menu())
            continue;
        if (action->property(kListEntryProperty).toBool() || !action->isVisible())
            continue;
        // Recent-file items are left out.
        if (std::find(m_recentActions.begin(), m_recentActions.end(), action) != m_recentActions.end())
            continue;
        // An item whose command id the registry knows is already listed above and is skipped; an
        // id the registry does not know still serves to find bound keys.
        const QVariant id = action->property(kCommandIdProperty);
        if (id.isValid() && Commands().Find(id.toInt()))
            continue;
        PaletteEntry entry;
        const QVariant paletteName = action->property(kPaletteNameProperty);
        // A palette-name property overrides the name made from the menu label.
        entry.name = paletteName.isValid() ? paletteName.toString() : PlainLabel(action->text());
        entry.prompt = action->statusTip();
        entry.keys = ActionKeys(*action);
        if (entry.keys.isEmpty() && id.isValid())
            entry.keys = BoundKeys(id.toInt());
        entry.enabled = action->isEnabled();
        // The guard makes the entry do nothing if the action has been deleted before it runs.
        QPointer<QAction> guarded(action);
        entry.run = [guarded] {
            if (guarded)
                guarded->trigger();
        };
        entries.push_back(std::move(entry));
    }
    // A stable, case-insensitive sort keeps entries with equal names in the order they were added.
    std::stable_sort(entries.begin(), entries.end(), [](const PaletteEntry& a, const PaletteEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

void CMainFrame::OnCommandPalette() {
    if (IsBatchRun()) {
        BatchNote("Commands", "Command palette", "Cancel");
        return;
    }
    CommandPalette palette(PaletteEntries(), this);
    // Both an accepted dialog and a chosen entry are needed.
    const bool chosen = palette.exec() == QDialog::Accepted && palette.Chosen();
    ReturnToView();
    // Run once the palette has gone, so that a command that opens a dialog opens it on the frame.
    if (chosen && palette.Chosen()->run)
        palette.Chosen()->run();
}

// Rows come in three groups: the default key bindings, then the frame's own shortcuts not yet
// listed, then the active language menu's keys appended at the end.
std::vector<KeyRow> CMainFrame::KeyRows() const {
    std::vector<KeyRow> rows;
    std::set<QString> listed;
    for (const KeyBinding& binding : DefaultKeyBindings()) {
        KeyRow row;
        row.keys = Q(KeyText(binding.key, binding.modifiers));
        // Name and description come from the registry, with the command's menu item filling
        // whatever is still empty.
        if (const CommandInfo* info = Commands().Find(binding.command)) {
            row.command = info->name;
            row.description = info->prompt;
        }
        if (QAction* item = CommandAction(binding.command)) {
            if (row.command.isEmpty())
                row.command = PlainLabel(item->text());
            if (row.description.isEmpty())
                row.description = item->statusTip();
        }
        if (row.command.isEmpty()) // undo and redo are the frame's own items
            row.command = binding.command == kCmdEditUndo   ? "Undo"
                          : binding.command == kCmdEditRedo ? "Redo"
                                                            : "";
        // Every default binding's key text is recorded, so the frame shortcuts below cannot repeat
        // a key already listed.
        listed.insert(row.keys);
        rows.push_back(std::move(row));
    }
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (action->shortcut().isEmpty())
            continue;
        QString keys = action->shortcut().toString(QKeySequence::PortableText);
        // A shortcut whose key text is already listed is skipped.
        if (!listed.insert(keys).second)
            continue;
        rows.push_back({keys, PlainLabel(action->text()), action->statusTip()});
    }
    // The active language's keys, which come before all of the above.
    if (m_languageMenus && m_languageMenus->shown) {
        const LanguageMenu& menu = *m_languageMenus->shown;
        for (const LanguageKey& key : menu.Keys()) {
            // A key that runs a macro is shown as a RunMacro call with the macro's name in quotes;
            // otherwise the bound command's name is looked up from its id.
            const std::string name = key.entry.macro.empty() ? Commands().NameFromId(key.entry.command)
                                                             : "RunMacro (\"" + key.entry.macro + "\")";
            rows.push_back({Q(KeyText(key.key, key.modifiers)), Q(name),
                            Q("The " + menu.LanguageName() + " menu's key, while a " + menu.LanguageName() +
                              " document is active")});
        }
    }
    return rows;
}

// In a batch run only a note is recorded, with the answer "Close".
void CMainFrame::OnKeys() {
    if (IsBatchRun()) {
        BatchNote("Keys", "The keys of the editor", "Close");
        return;
    }
    KeysDialog dialog(KeyRows(), this);
    dialog.exec();
}

} // namespace korv
