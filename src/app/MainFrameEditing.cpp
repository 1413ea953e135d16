// The main frame's editing commands: the Edit and View menu items that run the named commands on
// the active view, the find and replace dialogs and the toolbar's find box.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/DeleteActions.h"
#include "ui/FindDialog.h"
#include "ui/FindToolbarBox.h"
#include "ui/ReplaceDialog.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"
#include "view/EditState.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

namespace korv {
namespace {

struct MenuCommand {
    int id; // 0: a separator
    // The menu text, with & marking the mnemonic and, for keys the view binds, the key text after
    // a tab.
    const char* label;
    // A shortcut of the window. Keys that the text view binds itself (Shift+Tab, Insert,
    // Ctrl+Backspace...) are only shown in the label, after a tab: as window shortcuts they
    // would also fire while the find box has the focus.
    const char* keys;
    // For the commands whose table entry has no prompt.
    const char* prompt;
};

// Each table lists the items in menu order, and each item becomes one command action through
// MakeCommandAction.
constexpr MenuCommand kClipboardCommands[] = {
    {kCmdClipboardCut, "Cu&t", "Ctrl+X", nullptr},
    {kCmdClipboardCopy, "&Copy", "Ctrl+C", nullptr},
    {kCmdClipboardPaste, "&Paste", "Ctrl+V", nullptr},
    {kCmdEditSelectAll, "Select &All", "Ctrl+A", "Selects the entire document"},
};

constexpr MenuCommand kSearchCommands[] = {
    {kCmdFindDlg, "&Find...", "Ctrl+F", nullptr},
    {kCmdReplaceDlg, "R&eplace...", "Ctrl+H", "Replaces the specified text with different text"},
    {kCmdFindNext, "Find &Next", "F3", "Finds the next occurrence of the find text"},
    {kCmdFindPrev, "Find Pre&vious", "Shift+F3", "Finds the previous occurrence of the find text"},
};

constexpr MenuCommand kMateCommands[] = {
    {kCmdGotoMate, "&Go to Mate", "Ctrl+]", nullptr},
    {kCmdGotoMateExtend, "Select to &Mate\tCtrl+Shift+]", nullptr, nullptr},
};

// The bookmark items are also the buttons of the bookmark toolbar.
constexpr MenuCommand kBookmarkCommands[] = {
    {kCmdToggleBookmark, "Toggle &Bookmark", "Ctrl+F2", "Place bookmark at the current position"},
    {kCmdNextBookmark, "Next Boo&kmark", "F2", "Goto the next bookmark"},
    {kCmdPrevBookmark, "Previous Book&mark", "Shift+F2", "Goto the previous bookmark"},
};

constexpr MenuCommand kBlockCommands[] = {
    {kCmdIndent, "&Indent", nullptr, nullptr},
    {kCmdUnindent, "Uninden&t\tShift+Tab", nullptr, "Unindents the selection."},
    {kCmdSelectionTabify, "Ta&bify", nullptr, "Turns the leading spaces of the selected lines into tabs"},
    {kCmdSelectionUntabify, "Untab&ify", nullptr, "Turns the tabs of the selected lines into spaces"},
};

constexpr MenuCommand kAlignCommands[] = {
    {kCmdAlignLeft, "&Left", nullptr, nullptr},
    {kCmdAlignRight, "&Right", nullptr, nullptr},
    {kCmdAlignCentre, "&Centre", nullptr, nullptr},
    {kCmdAlignJustify, "&Justify", nullptr, nullptr},
};

constexpr MenuCommand kCaseCommands[] = {
    {kCmdSelectionUpper, "&Upper Case", "Ctrl+Shift+U", nullptr},
    {kCmdSelectionLower, "&Lower Case", "Ctrl+U", nullptr},
    {kCmdSelectionCapitalise, "&Capitalise", nullptr, nullptr},
    {kCmdSelectionToggleCase, "&Toggle Case", nullptr, nullptr},
};

constexpr MenuCommand kDeleteCommands[] = {
    {kCmdDeleteWord, "&Word", nullptr, nullptr},
    {kCmdDeleteWordLeft, "Word &Left\tCtrl+Backspace", nullptr, nullptr},
    {kCmdDeleteWordRight, "Word &Right\tCtrl+Delete", nullptr, nullptr},
    {kCmdDeleteLineLeft, "To &Start of Line", nullptr, nullptr},
    {kCmdDeleteLineRight, "To &End of Line", nullptr, nullptr},
    {kCmdDeleteLine, "Li&ne\tCtrl+Shift+K", nullptr, nullptr},
};

// The zero-id row puts a separator between the moves and their selecting forms.
constexpr MenuCommand kMoveCommands[] = {
    {kCmdCursorLineStart, "&Start of Line", nullptr, nullptr},
    {kCmdCursorHomeBrief, "Start of Line, &Window, Document", nullptr, nullptr},
    {kCmdCursorEndBrief, "&End of Line, Window, Document", nullptr, nullptr},
    {0, nullptr, nullptr, nullptr},
    {kCmdCursorLineStartExtend, "Select to Start of &Line", nullptr, nullptr},
    {kCmdCursorHomeBriefExtend, "Select to Start of Line, W&indow, Document", nullptr, nullptr},
    {kCmdCursorEndBriefExtend, "Select to En&d of Line, Window, Document", nullptr, nullptr},
};

} // namespace

// Uses the normalised selection, or the word at the cursor when nothing is selected; an empty
// range or one spanning lines gives an empty seed.
std::string FindSeed(const CTextView& view) {
    const LineBuffer& buffer = view.Document().Buffer();
    TEXTRANGE range = view.Selection();
    range.Normalise();
    if (range.IsEmpty())
        range = WordAt(buffer, view.Document().Language(), view.Cursor());
    if (range.IsEmpty() || range.start.line != range.end.line)
        return {};
    std::string_view line = buffer.LineText(range.start.line);
    size_t start = static_cast<size_t>(range.start.col);
    size_t end = static_cast<size_t>(range.end.col);
    // Columns outside the line's text give an empty seed instead of a substring: a selection from
    // column 4 to 11 of "int counter;" gives "counter".
    if (start >= end || end > line.size())
        return {};
    return std::string(line.substr(start, end - start));
}

namespace {

// The bookmark buttons: the margin's mark, alone (toggle), with an arrow down (next) or up
// (previous).
QIcon BookmarkIcon(int kind) {
    // Kind 0 draws the large mark alone; any other kind draws a smaller mark with an arrow whose
    // tip points down for kind 1 and up for every other kind.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(20, 60, 140));
    painter.setBrush(QColor(70, 130, 220));
    if (kind == 0) {
        painter.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 2, 2);
    } else {
        painter.drawRoundedRect(QRectF(1.5, 4.5, 8, 7), 2, 2);
        painter.setBrush(QColor(30, 30, 30));
        painter.setPen(Qt::NoPen);
        QPolygonF arrow;
        if (kind == 1)
            arrow << QPointF(10, 6) << QPointF(16, 6) << QPointF(13, 12);
        else
            arrow << QPointF(10, 10) << QPointF(16, 10) << QPointF(13, 4);
        painter.drawPolygon(arrow);
    }
    return QIcon(pixmap);
}

} // namespace

// The registry's prompt wins, and the table's prompt is used only when the registry has none; a
// tooltip is set only when the registry gives one.
QAction* CMainFrame::MakeCommandAction(int id, const char* label, const char* shortcut, const char* prompt) {
    auto* action = new QAction(label, this);
    if (shortcut)
        action->setShortcut(QKeySequence(shortcut));
    std::string text = Commands().Prompt(id);
    if (text.empty() && prompt)
        text = prompt;
    action->setStatusTip(QString::fromStdString(text));
    const std::string tip = Commands().Tooltip(id);
    if (!tip.empty())
        action->setToolTip(QString::fromStdString(tip));
    // What the command palette and the tests read to know which command an item runs.
    action->setProperty(kCommandIdProperty, id);
    // Triggering runs the command on whichever view is active at that moment.
    connect(action, &QAction::triggered, this, [this, id] { RunEditCommand(id); });
    // Recording the pair is what lets CommandAction and UpdateEditingCommands find the item later.
    m_commandActions.emplace_back(id, action);
    return action;
}

// The edit menu must be built before the bookmark toolbar, which fetches its actions through
// CommandAction.
void CMainFrame::CreateEditingActions() {
    CreateEditMenuCommands();

    // The document's own file menu commands.
    QAction* atCursor = MakeCommandAction(kCmdOpenFileAtCursor, "Open File at C&ursor", nullptr, nullptr);
    // The item goes into the file menu just before the companion-file item.
    m_fileMenu->insertAction(m_companionAction, atCursor);

    CreateBookmarkToolBar();

    QToolBar* find = addToolBar("Find");
    find->setObjectName("FindToolBar");
    // The find box is given a way to ask for the active view, so it always searches the current
    // view rather than one fixed at creation.
    m_findBox = new FindToolbarBox([this] { return ActiveView(); }, find);
    m_findBox->setMinimumContentsLength(20);
    m_findBox->setToolTip("Find");
    m_findBox->setStatusTip("Type the text to find and press Enter (Shift+Enter searches up)");
    find->addWidget(m_findBox);
}

void CMainFrame::CreateEditMenuCommands() {
    QMenu* edit = m_editMenu;
    const auto add = [this](QMenu* menu, const auto& commands) {
        for (const MenuCommand& command : commands) {
            if (command.id == 0)
                menu->addSeparator();
            else
                menu->addAction(MakeCommandAction(command.id, command.label, command.keys, command.prompt));
        }
    };
    // Repeat Last belongs with undo and redo, before the read-only toggle.
    QAction* repeat = MakeCommandAction(kCmdRepeatLast, "Repeat &Last", nullptr, nullptr);
    // Repeat Last goes before the menu's third item; with fewer than three items value gives null
    // and Qt appends it instead.
    edit->insertAction(edit->actions().value(2), repeat);

    edit->addSeparator();
    add(edit, kClipboardCommands);
    edit->addSeparator();
    add(edit, kSearchCommands);
    // The Go to Line item is not made by MakeCommandAction, so it is not in the command list and
    // not enabled or disabled with it.
    edit->addAction(m_gotoLineAction);
    add(edit, kMateCommands);
    edit->addSeparator();
    add(edit, kBookmarkCommands);
    edit->addSeparator();
    add(edit, kBlockCommands);
    add(edit->addMenu("&Align"), kAlignCommands);
    add(edit->addMenu("Ca&se"), kCaseCommands);
    add(edit->addMenu("&Delete"), kDeleteCommands);
    add(edit->addMenu("Mo&ve"), kMoveCommands);
    edit->addSeparator();
    QAction* mode = MakeCommandAction(kCmdToggleInsertMode, "Insert/&Overwrite\tIns", nullptr, nullptr);
    // Checkable so that UpdateEditingCommands can show the mode; the same holds for word wrap
    // below.
    mode->setCheckable(true);
    edit->addAction(mode);
    QAction* wrap =
        MakeCommandAction(kCmdToggleWordWrap, "&Word wrap", nullptr,
                          "Breaks the line while you type when the text reaches the right margin");
    wrap->setCheckable(true);
    edit->addAction(wrap);
}

void CMainFrame::CreateBookmarkToolBar() {
    QToolBar* bar = addToolBar("Bookmarks");
    bar->setObjectName("BookmarkToolBar");
    // The order matches BookmarkIcon's kinds: 0 for toggle, 1 for next, 2 for previous.
    const int ids[] = {kCmdToggleBookmark, kCmdNextBookmark, kCmdPrevBookmark};
    for (int i = 0; i < 3; ++i) {
        // The result is used unchecked, so all three actions must already have been made.
        QAction* action = CommandAction(ids[i]);
        action->setIcon(BookmarkIcon(i));
        bar->addAction(action);
    }
}

// Null when no child is active or the child has no text widget.
CTextView* CMainFrame::ActiveView() const {
    CChildFrame* child = ActiveChild();
    return child && child->View() ? child->View()->Model() : nullptr;
}

// A linear search that returns the first item made for the id, or null.
QAction* CMainFrame::CommandAction(int id) const {
    for (const auto& [commandId, action] : m_commandActions)
        if (commandId == id)
            return action;
    return nullptr;
}

// Without a view nothing runs and the answer is false; otherwise the command's own result is
// returned after the repaint and the refresh.
bool CMainFrame::RunEditCommand(int id) {
    CTextView* view = ActiveView();
    if (!view)
        return false;
    bool done = RunCommand(*view, id);
    if (CChildFrame* child = ActiveChild()) {
        child->View()->viewport()->update();
        // The dialogs keep their own focus; everything else goes back to typing.
        if (id != kCmdFindDlg && id != kCmdReplaceDlg)
            child->View()->setFocus();
    }
    // Titles, commands and status panes are refreshed because a command can modify the document,
    // move the cursor or change a mode.
    UpdateTitles();
    UpdateCommands();
    UpdateStatusPanes();
    return done;
}

// The dialog is made once and reused, so finished is connected only once; each showing points it
// at the given view and seeds it from FindSeed.
void CMainFrame::ShowFindDialog(CTextView& view) {
    if (!m_findDialog) {
        m_findDialog = new FindDialog(&view, this);
        connect(m_findDialog, &QDialog::finished, this, &CMainFrame::ReturnToView);
    }
    m_findDialog->SetView(&view);
    m_findDialog->Prepare(FindSeed(view));
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// Works like the find dialog: made once, then pointed at the view and seeded on each showing.
void CMainFrame::ShowReplaceDialog(CTextView& view) {
    if (!m_replaceDialog) {
        m_replaceDialog = new ReplaceDialog(&view, this);
        connect(m_replaceDialog, &QDialog::finished, this, &CMainFrame::ReturnToView);
    }
    m_replaceDialog->SetView(&view);
    m_replaceDialog->Prepare(FindSeed(view));
    m_replaceDialog->show();
    m_replaceDialog->raise();
    m_replaceDialog->activateWindow();
}

void CMainFrame::ReturnToView() {
    // Typing goes on where it stopped once a dialog is closed, window manager or not.
    activateWindow();
    if (CChildFrame* child = ActiveChild())
        child->View()->setFocus();
}

// Called so that open dialogs follow a change of view; with no active view they get null.
void CMainFrame::PointDialogsAtActiveView() {
    CTextView* view = ActiveView();
    if (m_findDialog)
        m_findDialog->SetView(view);
    if (m_replaceDialog)
        m_replaceDialog->SetView(view);
}

// Every command item is enabled exactly when a view exists, and the checkable items mirror the
// view's modes, unchecked when there is no view.
void CMainFrame::UpdateEditingCommands() {
    CTextView* view = ActiveView();
    for (const auto& [id, action] : m_commandActions)
        action->setEnabled(view != nullptr);
    if (QAction* wrap = CommandAction(kCmdToggleWordWrap))
        wrap->setChecked(view && WordWrapOn(*view));
    if (QAction* mode = CommandAction(kCmdToggleInsertMode))
        mode->setChecked(view && view->IsOverwrite());
    m_lineWrapAction->setEnabled(view != nullptr);
    m_lineWrapAction->setChecked(view && view->LineWrap());
    m_invisiblesAction->setEnabled(view != nullptr);
    m_invisiblesAction->setChecked(view && view->ShowInvisibles());
}

} // namespace korv
