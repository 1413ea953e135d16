// Every command a user can reach in the running main frame: the walk of the command table over
// keys, menus, toolbars and the command palette, the menu items and buttons of the commands that
// have no key, the palette itself, Go to Line, Export, Save All and Close All, the companion
// file, the View menu's display toggles and the list of keys.
#include "app/AppCommandHost.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/CommandArgs.h"
#include "edit/CommandFactory.h"
#include "edit/CommandHost.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/KeyBindings.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"
#include "project/CProjectDoc.h"
#include "settings/Preferences.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "ui/CommandPalette.h"
#include "ui/ExportDialog.h"
#include "ui/GotoLineDialog.h"
#include "ui/KeysDialog.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"
#include "view/EditState.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace korv {
namespace {

using test::FileBytes;
using test::WhenModal;

// The exported text of a page: what stands between <pre> and </pre>, without the tags.
std::string PageText(const std::string& page) {
    const size_t start = page.find("<pre>");
    const size_t end = page.find("</pre>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no <pre> in the page)";
    std::string text;
    bool inTag = false;
    for (char c : page.substr(start + 5, end - start - 5)) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && c != '\r')
            text += c;
    }
    return text;
}

class ReachTest : public test::MainFrameTest {
protected:
    ReachTest() : MainFrameTest({.commandHost = true, .active = true}) {}
    void TearDown() override {
        for (CTextDoc* doc : m_frame->Documents())
            doc->SetModified(false);
        MainFrameTest::TearDown();
    }

    // Every action of a menu and its sub-menus.
    static void CollectMenu(QMenu* menu, std::vector<QAction*>& out) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                CollectMenu(action->menu(), out);
            else if (!action->isSeparator())
                out.push_back(action);
        }
    }
    std::vector<QAction*> MenuActions() const {
        std::vector<QAction*> out;
        for (QAction* top : m_frame->menuBar()->actions())
            if (top->menu())
                CollectMenu(top->menu(), out);
        return out;
    }
    std::vector<QAction*> ToolBarActions() const {
        std::vector<QAction*> out;
        for (QToolBar* bar : m_frame->findChildren<QToolBar*>()) {
            for (QAction* action : bar->actions())
                out.push_back(action);
            for (QToolButton* button : bar->findChildren<QToolButton*>())
                if (button->defaultAction())
                    out.push_back(button->defaultAction());
        }
        return out;
    }
    static std::set<int> CommandIds(const std::vector<QAction*>& actions) {
        std::set<int> ids;
        for (QAction* action : actions) {
            QVariant id = action->property(CMainFrame::kCommandIdProperty);
            if (id.isValid())
                ids.insert(id.toInt());
        }
        return ids;
    }
};

TEST_F(ReachTest, EveryCommandButTheMacroOnesIsReachable) {
    // These take their arguments from a macro call; nothing else can give them.
    const std::map<std::string, const char*> macroOnly = {
        {"TypeChar", "the character typed; every printable key types through it"},
        {"TypeText", "the text to type"},
        {"ReplaceText", "the range and the text"},
        {"FindText", "the find text and options; the find dialog and F3 search interactively"},
        {"ReplaceAll",
         "the texts, range and options; the replace dialog's Replace All does it interactively"},
    };
    // A second name for AlignCentre: the menu's Centre runs AlignCentre, the palette lists both.
    const std::set<std::string> paletteOnly = {"AlignCenter"};

    CTextDoc* doc = Open("main.c", "int main;\n");
    ASSERT_NE(doc, nullptr);
    std::set<int> keys;
    for (const KeyBinding& binding : DefaultKeyBindings())
        keys.insert(binding.command);
    const std::set<int> menus = CommandIds(MenuActions());
    const std::set<int> toolbars = CommandIds(ToolBarActions());
    std::set<std::string> palette;
    for (const PaletteEntry& entry : m_frame->PaletteEntries())
        EXPECT_TRUE(palette.insert(entry.name.toStdString()).second) << entry.name.toStdString() << " twice";

    for (const CommandInfo& info : Commands().All()) {
        const std::string name = info.name;
        if (macroOnly.count(name)) {
            EXPECT_FALSE(palette.count(name)) << name << " needs " << macroOnly.at(name);
            continue;
        }
        EXPECT_TRUE(palette.count(name)) << name << " is missing from the palette";
        const bool direct = keys.count(info.id) || menus.count(info.id) || toolbars.count(info.id);
        EXPECT_TRUE(direct || paletteOnly.count(name)) << name << " has no key, menu item or button";
    }
    // The view-level commands too: bookmarks, word wrap, select all, undo and redo.
    for (int id :
         {kCmdToggleBookmark, kCmdNextBookmark, kCmdPrevBookmark, kCmdToggleWordWrap, kCmdEditSelectAll})
        EXPECT_TRUE(menus.count(id)) << id;
    for (int id : {kCmdToggleBookmark, kCmdNextBookmark, kCmdPrevBookmark})
        EXPECT_TRUE(toolbars.count(id)) << id;
    // The frame's own commands are in the palette by their menu names.
    for (const char* name :
         {"Save All", "Close All", "Export", "Go to Line", "Keys", "Line wrap", "Show Invisibles",
          "Toggle Bookmark", "Word wrap", "Open Companion File", "Preferences", "FTP Open", "FTP Save As",
          "FTP Profiles", "FTP Transfers", "Find in Files", "New Project", "Update Tags", "Customize Tools"})
        EXPECT_TRUE(palette.count(name)) << name;
}

// The letter after a single "&" in a label, lower-cased; none for none ("&&" is a plain "&").
QChar Mnemonic(const QString& label) {
    for (qsizetype i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] != '&')
            return label[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// The labels of the menu (and its submenus) that share a mnemonic: Alt and a letter picks one
// item at once, while a letter two items share only moves between them.
// Labels in `skip` are the user's own (project commands) and not checked.
void CollectSharedMnemonics(const QString& path, const QList<QAction*>& actions,
                            const std::set<QString>& skip, std::vector<std::string>& shared) {
    std::map<QChar, QString> seen;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible() || skip.count(test::MenuLabel(action)))
            continue;
        const QString label = test::MenuLabel(action);
        if (const QChar key = Mnemonic(label); !key.isNull()) {
            const auto [at, fresh] = seen.emplace(key, label);
            if (!fresh)
                shared.push_back((path + ": " + at->second + " / " + label).toStdString());
        }
        if (action->menu()) {
            // A menu fills its changing part when it is about to show.
            emit action->menu()->aboutToShow();
            CollectSharedMnemonics(path + "/" + label, action->menu()->actions(), skip, shared);
        }
    }
}

TEST_F(ReachTest, NoTwoItemsOfAMenuShareTheirMnemonic) {
    ASSERT_NE(Open("main.c", "int main;\n"), nullptr);
    // The project's commands are the user's to name.
    CProjectDoc* project = m_frame->CreateProject(m_scratch.File("Demo.prj"), false);
    ASSERT_NE(project, nullptr);
    std::set<QString> projectCommands;
    for (const CToolsCmd& command : project->commands)
        projectCommands.insert(QString::fromStdString(command.menu));
    ASSERT_FALSE(projectCommands.empty());
    std::vector<std::string> shared;
    CollectSharedMnemonics("menu bar", m_frame->menuBar()->actions(), projectCommands, shared);
    // The Edit menu has more items than the letters of their labels can tell apart; its common
    // commands keep their usual letters and the rest have keys of their own.
    std::erase_if(shared, [](const std::string& clash) { return clash.rfind("menu bar/&Edit:", 0) == 0; });
    EXPECT_TRUE(shared.empty()) << ::testing::PrintToString(shared);
}

TEST_F(ReachTest, TheUndoAndRedoButtonsFollowEveryKey) {
    ASSERT_NE(Open("main.c", "int main;\n"), nullptr);
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    for (QAction* action : ToolBarActions()) {
        if (action->text().startsWith("&Undo"))
            undo = action;
        if (action->text().startsWith("&Redo"))
            redo = action;
    }
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    QWidget* view = m_frame->ActiveChild()->View();
    // The first key marks the document modified before its record is kept: the button must
    // still come on, and say what the next Undo undoes after each kind of key.
    QTest::keyClicks(view, "ab");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "&Undo Typing");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(undo->text(), "&Undo New line");
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text(), "&Redo New line");
    EXPECT_EQ(undo->text(), "&Undo Typing");
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(ReachTest, TheNewMenuItemsRunTheirCommandsOnTheActiveWindow) {
    struct Case {
        const char* item;
        const char* text;
        TEXTPOS cursor;
        const char* expected;
        TEXTPOS expectedCursor; // {-1, -1}: not checked
    };
    const Case cases[] = {
        {"&Edit/Ca&se/&Capitalise", "hello world\n", {0, 2}, "Hello world\n", {-1, -1}},
        {"&Edit/Ca&se/&Toggle Case", "heLLo world\n", {0, 2}, "HEllO world\n", {-1, -1}},
        {"&Edit/&Delete/&Word", "one two three\n", {0, 5}, "one  three\n", {-1, -1}},
        {"&Edit/&Delete/To &Start of Line", "one two\n", {0, 4}, "two\n", {0, 0}},
        {"&Edit/&Delete/To &End of Line", "one two\n", {0, 3}, "one\n", {0, 3}},
        {"&Edit/&Align/&Right", "abc\n", {0, 0}, "", {-1, -1}}, // checked below: right-aligned to 71
        {"&Edit/Mo&ve/&Start of Line", "    x\n", {0, 5}, "    x\n", {0, 0}},
        {"&Edit/Mo&ve/Select to Start of &Line", "ab\n", {0, 2}, "ab\n", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CTextDoc* doc = Open("case.txt", c.text);
        ASSERT_NE(doc, nullptr);
        View().SetCursor(c.cursor);
        QAction* item = Item(c.item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        if (std::string(c.item).find("&Right") != std::string::npos) // 68 columns of tabs and spaces
            EXPECT_EQ(Text(*doc), std::string(68 / View().TabSize(), '\t') +
                                      std::string(68 % View().TabSize(), ' ') + "abc\n");
        else
            EXPECT_EQ(Text(*doc), c.expected);
        if (c.expectedCursor.line >= 0)
            EXPECT_EQ(View().Cursor(), c.expectedCursor);
        doc->SetModified(false);
        m_frame->CloseAll();
    }
    // The extending move keeps its anchor.
    CTextDoc* doc = Open("sel.txt", "abc\n");
    View().SetCursor({0, 2});
    Item("&Edit/Mo&ve/Select to Start of &Line")->trigger();
    EXPECT_EQ(View().Selection(), (TEXTRANGE{{0, 0}, {0, 2}}));

    // Repeat Last does the last action again: a second line goes.
    doc->SetModified(false);
    m_frame->CloseAll();
    doc = Open("repeat.txt", "a\nb\nc\n");
    Item("&Edit/&Delete/Li&ne")->trigger();
    EXPECT_EQ(Text(*doc), "b\nc\n");
    QAction* repeat = Item("&Edit/Repeat &Last");
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->toolTip(), "Repeat Last");
    EXPECT_EQ(repeat->statusTip(), "Repeat the last action");
    repeat->trigger();
    EXPECT_EQ(Text(*doc), "c\n");
}

TEST_F(ReachTest, BookmarkButtonsWordWrapLineWrapAndInvisibles) {
    CTextDoc* doc = Open("marks.txt", "a\nb\nc\nd\n");
    ASSERT_NE(doc, nullptr);
    // The bookmark buttons carry their prompts and are the Edit menu's items.
    std::map<QString, QAction*> buttons;
    for (QAction* action : ToolBarActions())
        buttons[action->statusTip()] = action;
    QAction* place = buttons["Place bookmark at the current position"];
    QAction* next = buttons["Goto the next bookmark"];
    QAction* previous = buttons["Goto the previous bookmark"];
    ASSERT_TRUE(place && next && previous);
    EXPECT_EQ(place, Item("&Edit/Toggle &Bookmark"));
    EXPECT_FALSE(place->icon().isNull());
    View().SetCursor({2, 0});
    place->trigger();
    EXPECT_TRUE(doc->Buffer().IsBookmarked(2));
    View().SetCursor({0, 0});
    next->trigger();
    EXPECT_EQ(View().Cursor(), (TEXTPOS{2, 0}));
    View().SetCursor({3, 0});
    previous->trigger();
    EXPECT_EQ(View().Cursor(), (TEXTPOS{2, 0}));

    // Word wrap is the Edit menu's, with a tip of its own; the View menu wraps the display.
    EXPECT_EQ(Item("&View/&Word wrap"), nullptr);
    QAction* wordWrap = Item("&Edit/&Word wrap");
    QAction* lineWrap = Item("&View/&Line wrap");
    QAction* invisibles = Item("&View/Show &Invisibles");
    ASSERT_TRUE(wordWrap && lineWrap && invisibles);
    EXPECT_NE(wordWrap->statusTip(), lineWrap->statusTip());
    EXPECT_TRUE(wordWrap->statusTip().contains("while you type"));
    EXPECT_TRUE(lineWrap->statusTip().contains("not changed"));
    wordWrap->trigger();
    EXPECT_TRUE(WordWrapOn(View()));
    EXPECT_FALSE(View().LineWrap()) << "word wrap leaves the display alone";

    // Line wrap and invisibles change the active window only.
    CTextView* first = m_frame->ActiveView();
    CChildFrame* second = m_frame->NewWindow(*doc);
    ASSERT_EQ(m_frame->ActiveChild(), second);
    lineWrap->trigger();
    invisibles->trigger();
    EXPECT_TRUE(m_frame->ActiveView()->LineWrap());
    EXPECT_TRUE(m_frame->ActiveView()->ShowInvisibles());
    EXPECT_FALSE(first->LineWrap());
    EXPECT_FALSE(first->ShowInvisibles());
    EXPECT_TRUE(lineWrap->isChecked());
    lineWrap->trigger();
    EXPECT_FALSE(m_frame->ActiveView()->LineWrap());
    EXPECT_FALSE(lineWrap->isChecked());
}

TEST_F(ReachTest, ThePaletteFiltersAndRunsTheChosenCommandOnTheActiveView) {
    // Without a document the editing commands are listed but cannot be chosen.
    {
        CommandPalette palette(m_frame->PaletteEntries());
        QTest::keyClicks(palette.FilterBox(), "capit");
        ASSERT_EQ(palette.ShownNames(), QStringList{"SelectionCapitalise"});
        QTest::keyClick(palette.FilterBox(), Qt::Key_Return);
        EXPECT_EQ(palette.Chosen(), nullptr);
    }
    // By name or prompt, whatever the case; the key is shown beside it.
    {
        CTextDoc* doc = Open("p.txt", "x\n");
        ASSERT_NE(doc, nullptr);
        CommandPalette palette(m_frame->PaletteEntries());
        QTest::keyClicks(palette.FilterBox(), "MATCHING BRACE");
        EXPECT_EQ(palette.ShownNames(), (QStringList{"GotoMate", "GotoMateExtend"}));
        EXPECT_EQ(palette.List()->currentItem()->text(2), "Ctrl+]");
        palette.FilterBox()->clear();
        QTest::keyClicks(palette.FilterBox(), "save all");
        EXPECT_TRUE(palette.ShownNames().contains("Save All"));
        EXPECT_FALSE(palette.ShownNames().contains("Save"));
        palette.FilterBox()->setText("no such command at all");
        EXPECT_TRUE(palette.ShownNames().isEmpty());
        doc->SetModified(false);
        m_frame->CloseAll();
    }

    // Ctrl+Shift+P in the document window, a filter, Down to the second match, Enter.
    CTextDoc* doc = Open("run.txt", "hello world\n");
    Widget()->setFocus();
    View().SetCursor({0, 1});
    QStringList seen;
    WhenModal([&seen](QWidget* modal) {
        auto* palette = qobject_cast<CommandPalette*>(modal);
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->FilterBox(), "selectionup");
        seen = palette->ShownNames();
        QTest::keyClick(palette->FilterBox(), Qt::Key_Return);
    });
    QTest::keyClick(Widget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(seen, QStringList{"SelectionUpper"});
    EXPECT_EQ(Text(*doc), "HELLO world\n");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Widget()->hasFocus(); }, 2000))
        << "typing goes on in the view";

    // A double click runs the row clicked; a frame command runs through its menu item.
    WhenModal([](QWidget* modal) {
        auto* palette = qobject_cast<CommandPalette*>(modal);
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->FilterBox(), "toggle case");
        QTreeWidgetItem* row = palette->List()->currentItem();
        ASSERT_NE(row, nullptr);
        emit palette->List()->itemDoubleClicked(row, 0);
    });
    m_frame->OnCommandPalette();
    EXPECT_EQ(Text(*doc), "hello world\n");
    WhenModal([](QWidget* modal) {
        auto* palette = qobject_cast<CommandPalette*>(modal);
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->FilterBox(), "show invisibles");
        QTest::keyClick(palette->FilterBox(), Qt::Key_Return);
    });
    m_frame->OnCommandPalette();
    EXPECT_TRUE(View().ShowInvisibles());
}

TEST_F(ReachTest, GoToLineMovesTheCaretAndScrollsItIntoView) {
    std::string text;
    for (int i = 1; i <= 500; ++i)
        text += "line " + std::to_string(i) + "\n";
    ASSERT_NE(Open("long.txt", text), nullptr);
    Widget()->setFocus();
    View().SetCursor({4, 3});
    int offeredMaximum = 0, offeredValue = 0;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<GotoLineDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offeredMaximum = dialog->LineBox()->maximum();
        offeredValue = dialog->LineBox()->value();
        dialog->LineBox()->selectAll();
        QTest::keyClicks(dialog->LineBox(), "300");
        QTest::keyClick(dialog->LineBox(), Qt::Key_Return);
    });
    QTest::keyClick(Widget(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(offeredMaximum, 501); // the empty line after the last line end counts
    EXPECT_EQ(offeredValue, 5);
    EXPECT_EQ(View().Cursor(), (TEXTPOS{299, 0}));
    EXPECT_TRUE(View().IsCursorVisible());
    EXPECT_GT(View().FirstLine(), 250) << "the line is brought to the middle of the window";
    EXPECT_TRUE(m_frame->CaretPane().startsWith("Ln 300/"));

    // Numbers outside the document are clamped; Cancel leaves the caret.
    m_frame->GotoLine(100000);
    EXPECT_EQ(View().Cursor().line, 500);
    m_frame->GotoLine(0);
    EXPECT_EQ(View().Cursor(), (TEXTPOS{0, 0}));
    WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    m_frame->OnGotoLine();
    EXPECT_EQ(View().Cursor(), (TEXTPOS{0, 0}));
}

TEST_F(ReachTest, ExportWritesTheSelectionOrTheWholeDocumentAndNeverItsOwnFile) {
    CTextDoc* doc = Open("main.c", "int a;\nint b;\n");
    ASSERT_NE(doc, nullptr);
    const std::string out = m_scratch.File("sel.html");
    QString proposed, filter, folder;
    View().SetSelection({1, 0}, {1, 5});
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<ExportDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->selectedFiles().value(0);
        filter = dialog->selectedNameFilter();
        folder = dialog->directory().absolutePath();
        dialog->selectFile(QString::fromStdString(out));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Item("&File/&Export...")->trigger();
    EXPECT_TRUE(proposed.endsWith("/main.c.html")) << proposed.toStdString();
    EXPECT_EQ(filter, "HTML file (*.html)");
    EXPECT_EQ(folder.toStdString(), FolderPart(doc->PathName()));
    std::string page = FileBytes(out);
    EXPECT_NE(page.find("<title>main.c</title>"), std::string::npos);
    EXPECT_EQ(PageText(page), "\nint b\n");

    // No selection: the whole document.
    View().SetCursor({0, 0});
    const std::string whole = m_scratch.File("whole.html");
    ASSERT_TRUE(m_frame->ExportActiveView(whole));
    EXPECT_EQ(PageText(FileBytes(whole)), "\nint a;\nint b;\n\n");

    // The document's own file (here through a link) is refused and stays as it was.
    const std::string link = m_scratch.File("link.c");
    ASSERT_EQ(symlink(doc->PathName().c_str(), link.c_str()), 0);
    ScriptedPrompter prompter;
    EXPECT_FALSE(m_frame->ExportActiveView(link));
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_NE(prompter.Texts()[0].find("open document"), std::string::npos);
    EXPECT_EQ(FileBytes(doc->PathName()), "int a;\nint b;\n");
}

TEST_F(ReachTest, SaveAllCloseAllAndTheCompanionFile) {
    CTextDoc* one = Open("one.c", "1\n");
    CTextDoc* two = Open("two.c", "2\n");
    ASSERT_TRUE(one && two);
    m_frame->MdiArea()->setActiveSubWindow(m_frame->Children().front());
    ASSERT_EQ(m_frame->ActiveDocument(), one);
    RunCommand(*m_frame->ActiveView(), kCmdTypeChar, {CommandArg::Number('x')});
    two->SetModified(true);
    Item("&File/Sa&ve All")->trigger();
    EXPECT_FALSE(one->IsModified());
    EXPECT_FALSE(two->IsModified());
    EXPECT_EQ(FileBytes(one->PathName()), "x1\n");

    // Close All asks for the modified ones: Cancel keeps everything, No closes without saving.
    one->SetModified(true);
    {
        ScriptedPrompter prompter;
        prompter.Script(PromptAnswer::Cancel);
        EXPECT_FALSE(m_frame->CloseAll());
        EXPECT_EQ(m_frame->Documents().size(), 2u);
    }
    {
        ScriptedPrompter prompter;
        prompter.Script(PromptAnswer::No);
        Item("&File/C&lose All")->trigger();
        EXPECT_EQ(prompter.Requests().size(), 1u);
    }
    EXPECT_TRUE(m_frame->Documents().empty());
    EXPECT_FALSE(Item("&File/C&lose All")->isEnabled());

    // The companion of a source is its header; without one the refusal sounds.
    MakeFile("pair.h", "int f();\n");
    ASSERT_NE(Open("pair.c", "int f() {}\n"), nullptr);
    Item("&File/Open Co&mpanion File")->trigger();
    ASSERT_NE(m_frame->ActiveDocument(), nullptr);
    EXPECT_EQ(FileNamePart(m_frame->ActiveDocument()->PathName()), "pair.h");
    ASSERT_NE(Open("alone.c", "\n"), nullptr);
    CountingSoundPlayer sounds;
    Item("&File/Open Co&mpanion File")->trigger();
    EXPECT_EQ(sounds.Count(), 1);
    EXPECT_EQ(FileNamePart(m_frame->ActiveDocument()->PathName()), "alone.c");
    EXPECT_TRUE(m_frame->StatusText().contains("No companion file"));
}

TEST_F(ReachTest, HelpKeysListsTheViewKeysAndTheMenuShortcuts) {
    std::map<QString, QString> byKey;
    for (const KeyRow& row : m_frame->KeyRows())
        byKey[row.keys] = row.command;
    EXPECT_EQ(byKey["F3"], "FindNext");
    EXPECT_EQ(byKey["Ctrl+Shift+K"], "DeleteLine");
    EXPECT_EQ(byKey["Ctrl+F2"], "Toggle Bookmark");
    EXPECT_EQ(byKey["Ctrl+Z"], "Undo");
    EXPECT_EQ(byKey["Ctrl+G"], "Go to Line");
    EXPECT_EQ(byKey["Ctrl+Shift+P"], "Command Palette");
    EXPECT_EQ(byKey["Ctrl+S"], "Save");

    int all = 0, filtered = 0;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<KeysDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        all = dialog->ShownRows();
        QTest::keyClicks(dialog->FilterBox(), "bookmark");
        filtered = dialog->ShownRows();
        dialog->reject();
    });
    Item("&Help/&Keys...")->trigger();
    EXPECT_EQ(all, static_cast<int>(m_frame->KeyRows().size()));
    EXPECT_EQ(filtered, 3);
}

} // namespace
} // namespace korv
