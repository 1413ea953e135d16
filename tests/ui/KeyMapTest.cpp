// Keys, the clipboard and drops on a real text view window: keys run their commands, other keys
// type, a quoted key types itself, the clipboard carries the text both ways, and text dropped
// from outside or moved inside the document lands where it is dropped.
#include "ui/KeyMap.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/Clipboard.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/KeyBindings.h"
#include "settings/Preferences.h"
#include "ui/DragDrop.h"
#include "ui/QtClipboard.h"
#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace korv {
namespace {

class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc.SetTabSize(4);
        m_doc.SetEnvironment({&m_prefs, nullptr, nullptr});
        m_doc.SetFileType(kLineEndUnix);
        m_doc.Buffer().AppendLine("abc def", kLineEndUnix);
        m_doc.Buffer().AppendLine("ghi", kLineEndNone);
        m_widget = std::make_unique<CTextViewWidget>(m_doc, nullptr, &m_prefs);
        InstallEditorKeys(m_widget.get());
        InstallDragDrop(m_widget.get());
        m_widget->resize(400, 200);
    }
    std::string Text() const {
        return m_doc.Buffer().CopyRange({0, 0}, m_doc.Buffer().LastPosition(), kLineEndUnix);
    }
    CTextView& View() { return *m_widget->Model(); }

    CPreferences m_prefs;
    CTextDoc m_doc;
    std::unique_ptr<CTextViewWidget> m_widget;
};

TEST_F(KeyMapTest, TranslatesKeysToTheTable) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    const Case cases[] = {
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, kCmdCursorWordLeftExtend},
        {Qt::Key_Backtab, Qt::ShiftModifier, kCmdUnindent},
        {Qt::Key_Enter, Qt::KeypadModifier, 0}, // the keypad flag alone is not a modifier we bind
        {Qt::Key_BracketRight, Qt::ControlModifier, kCmdGotoMate},
        {Qt::Key_F2, Qt::ControlModifier, kCmdToggleBookmark},
        {Qt::Key_Z, Qt::ControlModifier, kCmdEditUndo},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        int key = 0, modifiers = 0;
        ASSERT_TRUE(TranslateKey(event, &key, &modifiers)) << c.key;
        if (c.command) {
            const int bound = CommandForKey(key, modifiers);
            EXPECT_EQ(bound, c.command) << KeyText(key, modifiers) << " runs " << Commands().NameFromId(bound)
                                        << ", not " << Commands().NameFromId(c.command);
        }
    }
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    int key = 0, modifiers = 0;
    EXPECT_FALSE(TranslateKey(shift, &key, &modifiers));
}

TEST_F(KeyMapTest, KeysRunCommandsAndOtherKeysType) {
    QTest::keyClick(m_widget.get(), Qt::Key_End);
    QTest::keyClicks(m_widget.get(), "!x");
    EXPECT_EQ(Text(), "abc def!x\nghi");
    QTest::keyClick(m_widget.get(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(m_widget.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abc !x\nghi");
    QTest::keyClick(m_widget.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(View().Selection(), (TEXTRANGE{{0, 0}, {0, 4}}));
    QTest::keyClick(m_widget.get(), Qt::Key_Return);
    EXPECT_EQ(Text(), "\n!x\nghi");
    QTest::keyClick(m_widget.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abc !x\nghi");
    // A Ctrl key without a binding types nothing.
    QTest::keyClick(m_widget.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abc !x\nghi");
}

TEST_F(KeyMapTest, AQuotedKeyTypesItself) {
    QTest::keyClick(m_widget.get(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(m_widget.get(), Qt::Key_Escape);
    QTest::keyClick(m_widget.get(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(m_widget.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Text(), "\x1b\x0c"
                      "abc def\nghi");
}

TEST_F(KeyMapTest, TheClipboardCarriesTheTextBothWays) {
    QtClipboard clipboard;
    SetClipboard(&clipboard);
    View().SetSelection({0, 0}, {1, 1});
    EXPECT_TRUE(RunCommand(View(), kCmdClipboardCopy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc def\ng");
    QGuiApplication::clipboard()->setText(QString::fromUtf8("café ☃"));
    View().SetCursor({1, 3});
    EXPECT_TRUE(RunCommand(View(), kCmdClipboardPaste));
    // A UTF-8 document takes the characters as they are (the snowman is not lost as "?").
    EXPECT_EQ(Text(), "abc def\nghicaf\xc3\xa9 \xe2\x98\x83");
    SetClipboard(nullptr);
}

TEST_F(KeyMapTest, DroppedTextIsInsertedWhereItFalls) {
    m_widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_widget.get()));
    QMimeData mime;
    mime.setText("XY");
    int x = 0, y = 0;
    View().PositionToPoint({1, 1}, &x, &y);
    // The filter as the window's drop reaches it (a synthetic drop is not routed through event
    // filters).
    SelectionDragDrop filter(m_widget.get());
    QDropEvent enter(QPointF(x + 1, y + 1), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                     Qt::NoModifier, QEvent::DragMove);
    EXPECT_TRUE(filter.eventFilter(m_widget->viewport(), &enter));
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction); // from outside the program: a copy
    QDropEvent drop(QPointF(x + 1, y + 1), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    EXPECT_TRUE(filter.eventFilter(m_widget->viewport(), &drop));
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Text(), "abc def\ngXYhi");
    // Within the document the dragged range moves; one undo puts it back.
    const TEXTRANGE source{{0, 0}, {0, 4}};
    EXPECT_TRUE(DropText(View(), {1, 5}, "abc ", &source, false));
    EXPECT_EQ(Text(), "def\ngXYhiabc ");
    EXPECT_EQ(View().Selection(), (TEXTRANGE{{1, 5}, {1, 9}}));
    m_doc.Undo();
    EXPECT_EQ(Text(), "abc def\ngXYhi");
}

} // namespace
} // namespace korv
