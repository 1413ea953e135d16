// The language menu: built from a menu file (labels, missing commands and macros, titles, key
// bindings), shown before the Window menu while a document of its language is active with its
// keys before the main ones, gone with a plain document, and rebuilt safely when the syntax files
// are read again while it shows.
#include "ui/LanguageMenu.h"
#include "app/AppCommandHost.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/CommandHost.h"
#include "edit/CommandIds.h"
#include "edit/KeyBindings.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "syntax/CLanguages.h"
#include "syntax/CSyntaxReader.h"
#include "ui/KeysDialog.h"
#include "ui/TextViewWidget.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korv {
namespace {

using ::testing::ElementsAre;

QStringList Labels(const QMenu& menu) {
    QStringList labels;
    for (const QAction* action : menu.actions())
        labels << action->text();
    return labels;
}

TEST(LanguageMenu, TitleWithMnemonic) {
    struct Case {
        const char* title;
        const char* taken;
        const char* expected;
    } cases[] = {
        {"C", "fevtpamwh", "&C"},       // the menu bar's own letters
        {"HTML", "fevtpamwh", "HTM&L"}, // H, T and M are taken
        {"C++", "cfevh", "&C++"},       // no letter free: the first one
        {"&Lang", "l", "&Lang"},        // a title with its own mark keeps it
        {"R&&D", "r", "R&&&D"},         // "&&" is an ampersand, not a mark
        {"++", "", "++"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleWithMnemonic(c.title, c.taken).toStdString(), c.expected) << c.title;
}

TEST(LanguageMenu, EntriesKeysAndTitlesFromTheMenuFile) {
    CLanguages languages;
    CSyntaxReader reader(languages);
    reader.SetDiskReading(false);
    reader.AddMemoryFile("/s/l.syntax", "[Lang]\nmenu l.xml\n");
    reader.AddMemoryFile("/s/l.xml",
                         "<menu>"
                         "<item name='&amp;Upper' cmd='SelectionUpper' key-binding='ctrl+alt+u'/>"
                         "<item name='Gone' cmd='NoSuchCommand' key-binding='ctrl+n'/>"
                         "<item name='Blank' key-binding='ctrl+b'/>"
                         "<menu><item name='Known' macro='tools/known' key-binding='alt+;'/>"
                         "<item name='Unknown' macro='nope' cmd='Indent' key-binding='alt+,'/></menu>"
                         "<item name='Semi' cmd='Indent' key-binding='ctrl+;'/>"
                         "<item name='Again' cmd='Unindent' key-binding='CTRL+;'/>"
                         "<item name='Bad key' cmd='Indent' key-binding='ctrl+nothing'/>"
                         "</menu>");
    ASSERT_TRUE(reader.ReadFile("/s/l.syntax"));
    EXPECT_THAT(reader.Errors(), ElementsAre());
    const CLanguage& language = *languages.All().at(0);

    std::vector<LanguageEntry> ran;
    const auto lookup = [](const std::string& name) { return name == "tools\\known" ? 37005 : 0; };
    LanguageMenu menu(language, lookup, [&ran](const LanguageEntry& entry) { ran.push_back(entry); });

    // Nameless menus are titled by the language.
    EXPECT_EQ(menu.Title(), "Lang");
    EXPECT_EQ(Labels(*menu.Menu()),
              QStringList({"&Upper\tCtrl+Alt+U", "Gone (no such command)", "Blank (no such command)", "Lang",
                           "Semi\tCtrl+;", "Again\tCtrl+;", "Bad key"}));
    QMenu* sub = menu.Menu()->actions().at(3)->menu();
    ASSERT_NE(sub, nullptr);
    // A macro named wins over a command, even when it does not exist.
    EXPECT_EQ(Labels(*sub), QStringList({"Known\tAlt+;", "Unknown (no such macro)"}));

    // Only the bindings of entries that run something, in file order.
    ASSERT_EQ(menu.Keys().size(), 4u);
    EXPECT_EQ(menu.Keys()[0].key, 'U');
    EXPECT_EQ(menu.Keys()[0].modifiers, kModCtrl | kModAlt);
    EXPECT_EQ(menu.Keys()[1].entry.macro, "tools\\known");
    EXPECT_EQ(menu.Keys()[1].entry.command, 37005);

    // The later of two bindings of one key wins; a punctuation key is found with the Shift its
    // character may need, a letter is not.
    ASSERT_NE(menu.FindKey(';', kModCtrl), nullptr);
    EXPECT_EQ(menu.FindKey(';', kModCtrl)->entry.command, kCmdUnindent);
    EXPECT_EQ(menu.FindKey(';', kModCtrl | kModShift), menu.FindKey(';', kModCtrl));
    EXPECT_EQ(menu.FindKey('U', kModCtrl | kModAlt | kModShift), nullptr);
    EXPECT_EQ(menu.FindKey('N', kModCtrl), nullptr);
    EXPECT_EQ(menu.FindKey(kKeyRight, kModCtrl), nullptr);

    // Entries run what they name; the missing ones run nothing.
    menu.Menu()->actions().at(0)->trigger();
    menu.Menu()->actions().at(1)->trigger();
    sub->actions().at(0)->trigger();
    sub->actions().at(1)->trigger();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].command, kCmdSelectionUpper);
    EXPECT_EQ(ran[1].macro, "tools\\known");
}

class LanguageMenuFrameTest : public test::MainFrameTest {
protected:
    LanguageMenuFrameTest() : MainFrameTest({.commandHost = true, .active = true}) {}
    void TearDown() override {
        MainFrameTest::TearDown();
        Languages().Clear();
    }
    // The titles of the menu bar's drop-downs, in order.
    QStringList BarTitles() const {
        QStringList titles;
        for (const QAction* action : m_frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }
};

TEST_F(LanguageMenuFrameTest, ShownWithItsKeysWhileItsLanguageIsActive) {
    std::ofstream(m_scratch.File("cee.xml"))
        << "<menu name='&amp;Cee'>"
           "<item name='Upper' cmd='SelectionUpper' key-binding=\"ctrl+'\"/>"
           "<item name='Upper too' cmd='SelectionUpper' key-binding='ctrl+u'/>"
           "<item name='Run' macro='tools/run' key-binding='alt+;'/>"
           "</menu>";
    std::ofstream(m_scratch.File("cee.syntax")) << "[Cee]\nextension .c\nmenu cee.xml\n";
    Languages().Clear();
    ASSERT_TRUE(Languages().ReadOne(m_scratch.File("cee.syntax")));
    Languages().SettleAll();
    ASSERT_EQ(Languages().ErrorText(), "");

    CTextDoc* c = Open("a.c", "int main;\nalpha BETA\n");
    ASSERT_NE(c, nullptr);
    QMenu* shown = m_frame->LanguageMenuShown();
    ASSERT_NE(shown, nullptr);
    const QStringList titles = BarTitles();
    ASSERT_TRUE(titles.contains("&Cee"));
    EXPECT_EQ(titles.indexOf("&Window"), titles.indexOf("&Cee") + 1);

    // Its mnemonic opens it.
    Widget()->setFocus();
    QTest::keyClick(Widget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(shown->isVisible());
    shown->hide();

    // Ctrl+' is the apostrophe key (never Ctrl+Right, a word move); Ctrl+U, SelectionLower among
    // the main keys, is the language's while its document is active.
    Key(Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(Text(*c), "INT main;\nalpha BETA\n");
    Key(Qt::Key_Down, Qt::NoModifier);
    Key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Text(*c), "INT main;\nALPHA BETA\n");

    // Help > Keys lists them.
    const std::vector<KeyRow> rows = m_frame->KeyRows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const KeyRow& row) {
        return row.keys == "Ctrl+'" && row.command == "SelectionUpper";
    }));

    // A plain document: no language menu, the main keys again.
    CTextDoc* plain = Open("b.txt", "Gamma\n");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(m_frame->LanguageMenuShown(), nullptr);
    EXPECT_FALSE(BarTitles().contains("&Cee"));
    Key(Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(Text(*plain), "Gamma\n");
    Key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Text(*plain), "gamma\n");

    // Back to the C document: the same menu, built once.
    m_frame->OpenDocument(c->PathName());
    EXPECT_EQ(m_frame->LanguageMenuShown(), shown);
    EXPECT_EQ(BarTitles(), titles);

    // The macro manager's lookup finds the macro: the menu is built again and its key runs it.
    EXPECT_EQ(shown->actions().at(2)->text(), "Run (no such macro)");
    std::vector<std::string> ran;
    m_frame->SetMacroRunner([&ran](const std::string& name) {
        ran.push_back(name);
        return true;
    });
    m_frame->SetMacroLookup([](const std::string& name) { return name == "tools\\run" ? 37001 : 0; });
    ASSERT_NE(m_frame->LanguageMenuShown(), nullptr);
    EXPECT_EQ(m_frame->LanguageMenuShown()->actions().at(2)->text(), "Run\tAlt+;");
    Key(Qt::Key_Semicolon, Qt::AltModifier);
    EXPECT_EQ(ran, std::vector<std::string>{"tools\\run"});
}

TEST_F(LanguageMenuFrameTest, ReadingTheSyntaxFilesAgainWhileTheMenuShowsRebuildsIt) {
    Languages().ReadAll(SyntaxFolder());
    ASSERT_EQ(Languages().ErrorText(), "");
    CTextDoc* c = Open("x.c", "int x;\n");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Language(), nullptr);
    QPointer<QMenu> before = m_frame->LanguageMenuShown();
    ASSERT_FALSE(before.isNull());
    const QString title = before->title();
    const int count = static_cast<int>(BarTitles().size());

    QAction* reload = test::MenuItemAt(m_frame->menuBar(), "&View/Reload S&yntax Files");
    ASSERT_NE(reload, nullptr);
    reload->trigger();

    EXPECT_TRUE(before.isNull()); // built from the languages that were read again
    QMenu* after = m_frame->LanguageMenuShown();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->title(), title);
    EXPECT_EQ(BarTitles().size(), count);
    ASSERT_NE(c->Language(), nullptr);
    EXPECT_EQ(c->Language()->Name(), "C");
    EXPECT_EQ(c->Language(), Languages().FindByName("C"));

    // With no document left there is no language menu.
    ASSERT_TRUE(m_frame->CloseDocument(*c));
    EXPECT_EQ(m_frame->LanguageMenuShown(), nullptr);
    EXPECT_EQ(BarTitles().size(), count - 1);
}

} // namespace
} // namespace korv
