// The editing commands in the running main frame: real key presses on a document window type,
// undo once (the view's key wins over the window's shortcut), copy and paste through the system
// clipboard and find again; the menus run their commands on the active window and are disabled
// without one; a second window on the document takes keys too.
#include "app/AppCommandHost.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/Clipboard.h"
#include "edit/CommandFactory.h"
#include "edit/CommandHost.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/FindCommands.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "search/FindSettings.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "ui/FindDialog.h"
#include "ui/QtClipboard.h"
#include "ui/TextViewWidget.h"
#include "view/CTextView.h"
#include "view/EditState.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <fstream>

namespace korv {
namespace {

class EditingWiringTest : public test::MainFrameTest {
protected:
    EditingWiringTest() : MainFrameTest({.clipboard = true, .commandHost = true, .active = true}) {}
    // An item of the menu or of one of its sub-menus.
    QAction* MenuItem(const QString& menuTitle, const QString& text) const {
        for (QAction* top : m_frame->menuBar()->actions())
            if (top->text() == menuTitle && top->menu())
                return test::FindMenuItem(top->menu(), text);
        return nullptr;
    }
};

TEST_F(EditingWiringTest, KeysTypeUndoCopyPasteAndFindInTheDocumentWindow) {
    CTextDoc* doc = Open("main.c", "int main;\n");
    ASSERT_NE(doc, nullptr);
    CTextViewWidget* w = Widget();
    w->setFocus();
    ASSERT_TRUE(w->hasFocus());

    QTest::keyClicks(w, "xy");
    EXPECT_EQ(Text(*doc), "xyint main;\n");
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(Text(*doc), "xy\nint main;\n");
    QTest::keyClick(w, Qt::Key_Backspace);
    EXPECT_EQ(Text(*doc), "xyint main;\n");
    // One undo step, not two: the view's Ctrl+Z and the window's undo shortcut are one key.
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(*doc), "xy\nint main;\n");
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(*doc), "xyint main;\n");

    // Copy "xy" through the system clipboard and paste it at the end of the line.
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "xy");
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(*doc), "xyint main;xy\n");
    EXPECT_EQ(m_frame->windowTitle(), "Korvanel - main.c *");

    // F3 finds the current find text from the cursor.
    AppFindSettings().findTexts.insert(AppFindSettings().findTexts.begin(), "main");
    QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_F3);
    TEXTRANGE found = w->Model()->Selection();
    found.Normalise();
    EXPECT_EQ(found, (TEXTRANGE{{0, 6}, {0, 10}}));
    // Shift+F3 searches up from the match and wraps round to the only one.
    QTest::keyClick(w, Qt::Key_F3, Qt::ShiftModifier);
    found = w->Model()->Selection();
    found.Normalise();
    EXPECT_EQ(found, (TEXTRANGE{{0, 6}, {0, 10}}));

    // Ctrl+F opens the find dialog on this view with the selected text.
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    FindDialog* dialog = m_frame->FindDialogWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->View(), w->Model());
    EXPECT_EQ(dialog->FindBox()->currentText(), "main");
    dialog->close();
    EXPECT_TRUE(w->hasFocus()) << "typing goes on in the view";

    // A second window on the document takes keys as well; closing it leaves the dialog on the
    // window that remains.
    CChildFrame* second = m_frame->NewWindow(*doc);
    ASSERT_NE(second, nullptr);
    second->View()->setFocus();
    QTest::keyClick(second->View(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(second->View(), "z");
    EXPECT_EQ(Text(*doc), "xyint main;xy\nz");
    second->close();
    ASSERT_EQ(m_frame->Children().size(), 1u);
    EXPECT_EQ(dialog->View(), m_frame->ActiveView());
}

TEST_F(EditingWiringTest, MenusRunTheirCommandsOnTheActiveWindow) {
    QAction* selectAll = MenuItem("&Edit", "Select &All");
    QAction* cut = MenuItem("&Edit", "Cu&t");
    QAction* wrap = MenuItem("&Edit", "&Word wrap");
    ASSERT_NE(selectAll, nullptr);
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(wrap, nullptr);
    for (const char* name :
         {"Cu&t", "&Copy", "&Paste", "&Find...", "R&eplace...", "Find &Next", "Find Pre&vious", "&Go to Mate",
          "Toggle &Bookmark", "Next Boo&kmark", "Previous Book&mark", "&Upper Case", "&Lower Case", "&Indent",
          "Uninden&t", "Ta&bify", "Untab&ify", "Insert/&Overwrite"}) {
        QAction* item = MenuItem("&Edit", name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->isEnabled()) << name << " with no document";
    }
    EXPECT_FALSE(wrap->isEnabled());

    CTextDoc* doc = Open("main.c", "one\ntwo\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(selectAll->isEnabled());
    EXPECT_TRUE(cut->isEnabled());

    // The command's prompt is the item's status text, shown while it is hovered.
    EXPECT_EQ(cut->statusTip().toStdString(), Commands().Prompt(kCmdClipboardCut));
    cut->showStatusText(m_frame.get());
    EXPECT_EQ(m_frame->StatusText().toStdString(), Commands().Prompt(kCmdClipboardCut));

    selectAll->trigger();
    cut->trigger();
    EXPECT_EQ(Text(*doc), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\ntwo\n");
    MenuItem("&Edit", "&Paste")->trigger();
    EXPECT_EQ(Text(*doc), "one\ntwo\n");

    // Upper case from the menu works on the word at the cursor; one undo takes it back.
    QTest::keyClick(Widget(), Qt::Key_Home, Qt::ControlModifier);
    MenuItem("&Edit", "&Upper Case")->trigger();
    EXPECT_EQ(Text(*doc), "ONE\ntwo\n");
    m_frame->UndoSteps(1);
    EXPECT_EQ(Text(*doc), "one\ntwo\n");

    // Word wrap and insert/overwrite show the view's state.
    bool wrapped = WordWrapOn(*m_frame->ActiveView());
    wrap->trigger();
    EXPECT_NE(WordWrapOn(*m_frame->ActiveView()), wrapped);
    EXPECT_EQ(wrap->isChecked(), !wrapped);
    QAction* mode = MenuItem("&Edit", "Insert/&Overwrite");
    mode->trigger();
    EXPECT_TRUE(m_frame->ActiveView()->IsOverwrite());
    EXPECT_TRUE(mode->isChecked());
    EXPECT_EQ(m_frame->ModePane(), "OVR");

    // Closing the document disables the items again.
    doc->SetModified(false);
    m_frame->ActiveChild()->close();
    EXPECT_FALSE(selectAll->isEnabled());
}

} // namespace
} // namespace korv
