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
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace korv {
namespace {

struct MenuCommand {
    int id; // 0: a separator
    const char* label;
    // A shortcut of the window. Keys that move the focus or type elsewhere (Shift+Tab, Insert)
    // are only shown in the label: the text view binds them itself.
    const char* keys;
    // For the view-level commands, which have no entry in the command table.
    const char* prompt;
};

constexpr MenuCommand kEditCommands[] = {
    {kCmdClipboardCut, "Cu&t", "Ctrl+X", nullptr},
    {kCmdClipboardCopy, "&Copy", "Ctrl+C", nullptr},
    {kCmdClipboardPaste, "&Paste", "Ctrl+V", nullptr},
    {kCmdEditSelectAll, "Select &All", "Ctrl+A", "Selects the entire document"},
    {0, nullptr, nullptr, nullptr},
    {kCmdFindDlg, "&Find...", "Ctrl+F", nullptr},
    {kCmdReplaceDlg, "R&eplace...", "Ctrl+H", "Replaces the specified text with different text"},
    {kCmdFindNext, "Find &Next", "F3", "Finds the next occurrence of the find text"},
    {kCmdFindPrev, "Find Pre&vious", "Shift+F3", "Finds the previous occurrence of the find text"},
    {kCmdGotoMate, "&Go to Mate", "Ctrl+]", nullptr},
    {0, nullptr, nullptr, nullptr},
    {kCmdToggleBookmark, "Toggle &Bookmark", "Ctrl+F2", "Sets or removes a bookmark on the current line"},
    {kCmdNextBookmark, "Next Boo&kmark", "F2", "Goes to the next bookmark"},
    {kCmdPrevBookmark, "Previous Book&mark", "Shift+F2", "Goes to the previous bookmark"},
    {0, nullptr, nullptr, nullptr},
    {kCmdSelectionUpper, "&Upper Case", "Ctrl+Shift+U", nullptr},
    {kCmdSelectionLower, "&Lower Case", "Ctrl+U", nullptr},
    {kCmdIndent, "&Indent", nullptr, nullptr},
    {kCmdUnindent, "Uninden&t\tShift+Tab", nullptr, "Unindents the selection."},
    {kCmdSelectionTabify, "Ta&bify", nullptr, "Turns the leading spaces of the selected lines into tabs"},
    {kCmdSelectionUntabify, "Untab&ify", nullptr, "Turns the tabs of the selected lines into spaces"},
    {kCmdToggleInsertMode, "Insert/&Overwrite\tIns", nullptr, nullptr},
};

QString PromptFor(const MenuCommand& command) {
    std::string prompt = Commands().Prompt(command.id);
    if (prompt.empty() && command.prompt)
        prompt = command.prompt;
    return QString::fromStdString(prompt);
}

// What the find dialogs start with: a selection within one line, else the word at the cursor.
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
    if (start >= end || end > line.size())
        return {};
    return std::string(line.substr(start, end - start));
}

} // namespace

void CMainFrame::CreateEditingActions() {
    QMenu* edit = m_editMenu;
    edit->addSeparator();
    for (const MenuCommand& command : kEditCommands) {
        if (command.id == 0) {
            edit->addSeparator();
            continue;
        }
        auto* action = new QAction(command.label, this);
        if (command.keys)
            action->setShortcut(QKeySequence(command.keys));
        action->setStatusTip(PromptFor(command));
        std::string tip = Commands().Tooltip(command.id);
        if (!tip.empty())
            action->setToolTip(QString::fromStdString(tip));
        if (command.id == kCmdToggleInsertMode)
            action->setCheckable(true);
        int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { RunEditCommand(id); });
        edit->addAction(action);
        m_commandActions.emplace_back(id, action);
    }

    auto* wrap = new QAction("&Word wrap", this);
    wrap->setCheckable(true);
    wrap->setStatusTip("Wraps long lines at the window's edge");
    connect(wrap, &QAction::triggered, this, [this] { RunEditCommand(kCmdToggleWordWrap); });
    QAction* before = m_viewMenu->actions().value(2); // after the toolbar and status bar toggles
    m_viewMenu->insertSeparator(before);
    m_viewMenu->insertAction(before, wrap);
    m_commandActions.emplace_back(kCmdToggleWordWrap, wrap);

    QToolBar* find = addToolBar("Find");
    find->setObjectName("FindToolBar");
    m_findBox = new FindToolbarBox([this] { return ActiveView(); }, find);
    m_findBox->setMinimumContentsLength(20);
    m_findBox->setToolTip("Find");
    m_findBox->setStatusTip("Type the text to find and press Enter (Shift+Enter searches up)");
    find->addWidget(m_findBox);
}

CTextView* CMainFrame::ActiveView() const {
    CChildFrame* child = ActiveChild();
    return child && child->View() ? child->View()->Model() : nullptr;
}

QAction* CMainFrame::CommandAction(int id) const {
    for (const auto& [commandId, action] : m_commandActions)
        if (commandId == id)
            return action;
    return nullptr;
}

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
    UpdateTitles();
    UpdateCommands();
    UpdateStatusPanes();
    return done;
}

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

void CMainFrame::PointDialogsAtActiveView() {
    CTextView* view = ActiveView();
    if (m_findDialog)
        m_findDialog->SetView(view);
    if (m_replaceDialog)
        m_replaceDialog->SetView(view);
}

void CMainFrame::UpdateEditingCommands() {
    CTextView* view = ActiveView();
    for (const auto& [id, action] : m_commandActions)
        action->setEnabled(view != nullptr);
    if (QAction* wrap = CommandAction(kCmdToggleWordWrap))
        wrap->setChecked(view && WordWrapOn(*view));
    if (QAction* mode = CommandAction(kCmdToggleInsertMode))
        mode->setChecked(view && view->IsOverwrite());
}

} // namespace korv
