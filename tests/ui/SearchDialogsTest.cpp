// The find and replace dialogs driven through their own controls on a document and a view of the
// test's own, with find settings of the test's own: what each button selects, changes and reports.
#include "edit/CommandFactory.h"
#include "edit/CommandFixture.h"
#include "edit/CommandIds.h"
#include "edit/FindCommands.h"
#include "search/FindInDocument.h"
#include "search/FindSettings.h"
#include "ui/FindDialog.h"
#include "ui/ReplaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::CommandFixture;

class SearchDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The searches record their outcome in the program's settings: keep them as they were.
        m_saved = AppFindSettings();
    }
    void TearDown() override { AppFindSettings() = m_saved; }

    FindSettings m_settings;
    FindSettings m_saved;
};

TEST_F(SearchDialogsTest, FindSelectsTheNextMatchEitherWay) {
    CommandFixture f("|one two\none three one");
    FindDialog dialog(&f.View(), nullptr, &m_settings);
    dialog.Prepare("one");
    ASSERT_TRUE(dialog.FindButton()->isEnabled());
    // Down from the cursor: the match at the cursor, then the next one.
    dialog.Down()->setChecked(true);
    EXPECT_EQ(dialog.OnFind(), kFound);
    EXPECT_EQ(f.State(), "^one| two\none three one");
    EXPECT_EQ(dialog.OnFind(), kFound);
    EXPECT_EQ(f.State(), "one two\n^one| three one");
    EXPECT_EQ(dialog.StatusText(), "");
    // Up: the match before the selection, not the one selected.
    dialog.Up()->setChecked(true);
    EXPECT_EQ(dialog.OnFind(), kFound);
    EXPECT_EQ(f.State(), "^one| two\none three one");
    EXPECT_EQ(dialog.OnFind(), kFoundAfterWrap);
    EXPECT_EQ(f.State(), "one two\none three ^one|");
    EXPECT_FALSE(dialog.StatusText().isEmpty());
    // The choices went into the dialog's own settings, the text into their history.
    EXPECT_FALSE(m_settings.down);
    EXPECT_EQ(m_settings.findTexts, std::vector<std::string>{"one"});
}

TEST_F(SearchDialogsTest, HistoryKeepsWhatWasTypedWhateverTheDocument) {
    // "é" typed for a Windows-1252 document finds its byte and is remembered as UTF-8, so that
    // it reads the same in the box of a UTF-8 document later and finds its two bytes there.
    CommandFixture cp1252("|caf\xe9");
    cp1252.Doc().SetEncoding(TextEncoding::Cp1252);
    ReplaceDialog dialog(&cp1252.View(), nullptr, &m_settings);
    dialog.Prepare("");
    dialog.FindBox()->setEditText(QString::fromUtf8("\xc3\xa9"));
    dialog.ReplaceBox()->setEditText(QString::fromUtf8("\xe2\x82\xac"));
    EXPECT_EQ(dialog.OnFind(), kFound);
    EXPECT_EQ(cp1252.State(), "caf^\xe9|");
    EXPECT_EQ(m_settings.findTexts, std::vector<std::string>{"\xc3\xa9"});
    EXPECT_EQ(m_settings.replaceTexts, std::vector<std::string>{"\xe2\x82\xac"});

    CommandFixture utf8("|caf\xc3\xa9");
    FindDialog later(&utf8.View(), nullptr, &m_settings);
    later.Prepare("");
    EXPECT_EQ(later.FindBox()->currentText(), QString::fromUtf8("\xc3\xa9"));
    EXPECT_EQ(later.FindBox()->itemText(0), QString::fromUtf8("\xc3\xa9"));
    EXPECT_EQ(later.OnFind(), kFound);
    EXPECT_EQ(utf8.State(), "caf^\xc3\xa9|");
}

TEST_F(SearchDialogsTest, ACharacterTheEncodingCannotHoldMatchesNothingAndIsNeverWritten) {
    // "→" has no Windows-1252 byte. Searched for as "?" it would find the question mark, and as a
    // regular expression "a?" would match before every character.
    CommandFixture f("|a?b a\xe9");
    f.Doc().SetEncoding(TextEncoding::Cp1252);
    ReplaceDialog dialog(&f.View(), nullptr, &m_settings);
    const QString arrow = QString::fromUtf8("a\xe2\x86\x92");
    for (const bool regex : {false, true}) {
        SCOPED_TRACE(regex ? "regex" : "plain");
        dialog.Prepare("");
        dialog.Regex()->setChecked(regex);
        dialog.FindBox()->setEditText(arrow);
        EXPECT_EQ(dialog.OnFind(), kNotFound);
        EXPECT_EQ(f.State(), "|a?b a\xe9");
        EXPECT_EQ(dialog.StatusText(), "Cannot find \"" + arrow + "\"");
        dialog.OnReplaceAll();
        EXPECT_EQ(f.State(), "|a?b a\xe9");
    }
    EXPECT_EQ(m_settings.findTexts.front(), arrow.toStdString());

    // A replacement the document cannot hold is refused, not written with a stand-in.
    dialog.Regex()->setChecked(false);
    dialog.FindBox()->setEditText("b");
    dialog.ReplaceBox()->setEditText(arrow);
    dialog.OnReplaceAll();
    EXPECT_EQ(f.State(), "|a?b a\xe9");
    EXPECT_TRUE(dialog.StatusText().contains("has no byte in Windows-1252"))
        << dialog.StatusText().toStdString();
    dialog.ReplaceBox()->setEditText(QString::fromUtf8("\xc3\xa9"));
    dialog.OnReplaceAll();
    EXPECT_EQ(f.Doc().Buffer().LineText(0), "a?\xe9 a\xe9");
}

TEST_F(SearchDialogsTest, FindOptionsAndMissingText) {
    CommandFixture f("|Word words word");
    FindDialog dialog(&f.View(), nullptr, &m_settings);
    dialog.Prepare("word");
    dialog.Down()->setChecked(true);
    dialog.MatchCase()->setChecked(true);
    dialog.WholeWords()->setChecked(true);
    EXPECT_EQ(dialog.OnFind(), kFound);
    EXPECT_EQ(f.State(), "Word words ^word|");
    EXPECT_FALSE(m_settings.ignoreCase);
    EXPECT_TRUE(m_settings.wholeWord);

    dialog.FindBox()->setEditText("w[aeiou]rds?");
    dialog.Regex()->setChecked(true);
    dialog.WholeWords()->setChecked(false);
    EXPECT_EQ(dialog.OnFind(), kFoundAfterWrap);
    EXPECT_EQ(f.State(), "Word ^words| word");

    // A miss leaves the selection and says what was not found; so does a broken pattern.
    dialog.Regex()->setChecked(false);
    dialog.FindBox()->setEditText("absent");
    EXPECT_EQ(dialog.OnFind(), kNotFound);
    EXPECT_EQ(dialog.StatusText(), "Cannot find \"absent\"");
    EXPECT_EQ(f.State(), "Word ^words| word");
    dialog.Regex()->setChecked(true);
    dialog.FindBox()->setEditText("a(");
    EXPECT_EQ(dialog.OnFind(), kNotFound);
    EXPECT_EQ(dialog.StatusText(), "Cannot find \"a(\"");
    // A later search replaces the message: with the wrap text, then with nothing.
    dialog.Regex()->setChecked(false);
    dialog.FindBox()->setEditText("Word");
    EXPECT_EQ(dialog.OnFind(), kFoundAfterWrap);
    EXPECT_EQ(f.State(), "^Word| words word");
    EXPECT_EQ(dialog.StatusText(), "Wrapped the bottom of file");
    dialog.MatchCase()->setChecked(false);
    EXPECT_EQ(dialog.OnFind(), kFound);
    EXPECT_EQ(f.State(), "Word ^word|s word");
    EXPECT_EQ(dialog.StatusText(), "");
}

TEST_F(SearchDialogsTest, FindMarkAllCountsAndPaints) {
    CommandFixture f("a cat\ncatcat\n|");
    FindDialog dialog(&f.View(), nullptr, &m_settings);
    dialog.Prepare("CAT");
    dialog.MatchCase()->setChecked(false);
    EXPECT_EQ(dialog.OnMarkAll(), 3);
    EXPECT_EQ(f.View().FoundRanges().size(), 3u);
    EXPECT_EQ(dialog.StatusText(), "");
    dialog.MatchCase()->setChecked(true);
    EXPECT_EQ(dialog.OnMarkAll(), 0);
    EXPECT_TRUE(f.View().FoundRanges().empty());
    EXPECT_EQ(dialog.StatusText(), "Cannot find \"CAT\"");
}

// What Tab visits, from the find box on: each field once, the text boxes as the field they edit.
std::vector<QWidget*> TabWalk(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    std::vector<QWidget*> seen;
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget()))
            focus = box;
        if (!seen.empty() && focus == seen.front())
            break;
        seen.push_back(focus);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return seen;
}

// The replace dialog's fields in the order a user reads them: the two texts, the options, the
// choices of direction and range, then the buttons.
TEST_F(SearchDialogsTest, TabGoesThroughTheFieldsInReadingOrder) {
    CommandFixture f("|one two one");
    ReplaceDialog dialog(&f.View(), nullptr, &m_settings);
    dialog.Prepare("one");
    std::vector<QWidget*> walk = TabWalk(dialog);
    std::vector<QWidget*> expected = {dialog.FindBox(),    dialog.ReplaceBox(), dialog.MatchCase(),
                                      dialog.WholeWords(), dialog.Regex(),      dialog.KeepCase()};
    ASSERT_GE(walk.size(), expected.size() + 5);
    EXPECT_EQ(std::vector<QWidget*>(walk.begin(), walk.begin() + 6), expected);
    // The direction, then the range (Tab enters each group once), then the buttons.
    EXPECT_TRUE(walk[6] == dialog.Up() || walk[6] == dialog.Down());
    EXPECT_TRUE(walk[7] == dialog.InSelection() || walk[7] == dialog.EntireFile());
    EXPECT_EQ(walk.size(), 12u);
    std::vector<QWidget*> tail(walk.end() - 4, walk.end());
    EXPECT_EQ(tail[0], dialog.FindButton());
    EXPECT_EQ(tail[1], dialog.ReplaceButton());
    EXPECT_EQ(tail[2], dialog.ReplaceAllButton());
    EXPECT_EQ(qobject_cast<QPushButton*>(tail[3])->text(), "Close");

    // A replacement typed after one Tab is the one used.
    QTest::keyClick(dialog.FindBox()->lineEdit(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "two");
    EXPECT_EQ(dialog.ReplaceBox()->currentText(), "two");
    dialog.EntireFile()->setChecked(true);
    dialog.OnReplaceAll();
    EXPECT_EQ(f.View().Buffer().LineText(0), "two two two");

    FindDialog find(&f.View(), nullptr, &m_settings);
    find.Prepare("one");
    walk = TabWalk(find);
    ASSERT_GE(walk.size(), 4u);
    EXPECT_EQ(std::vector<QWidget*>(walk.begin(), walk.begin() + 4),
              (std::vector<QWidget*>{find.FindBox(), find.MatchCase(), find.WholeWords(), find.Regex()}));
    EXPECT_EQ(walk[walk.size() - 3], find.FindButton());
    EXPECT_EQ(walk[walk.size() - 2], find.MarkAllButton());
}

// Esc clears what "Mark all" marked, from either dialog (closing it) or from the text.
TEST_F(SearchDialogsTest, EscapeClearsTheMarkedText) {
    CommandFixture f("|one two one");
    FindDialog find(&f.View(), nullptr, &m_settings);
    find.Prepare("one");
    find.show();
    ASSERT_EQ(find.OnMarkAll(), 2);
    QTest::keyClick(&find, Qt::Key_Escape);
    EXPECT_TRUE(f.View().FoundRanges().empty());
    EXPECT_FALSE(find.isVisible());

    ASSERT_EQ(find.OnMarkAll(), 2);
    ReplaceDialog replace(&f.View(), nullptr, &m_settings);
    replace.Prepare("one");
    replace.show();
    QTest::keyClick(&replace, Qt::Key_Escape);
    EXPECT_TRUE(f.View().FoundRanges().empty());

    // The Close button keeps them; Esc in the text clears them.
    find.show();
    ASSERT_EQ(find.OnMarkAll(), 2);
    find.reject();
    EXPECT_EQ(f.View().FoundRanges().size(), 2u);
    RunCommand(f.View(), kCmdCancel);
    EXPECT_TRUE(f.View().FoundRanges().empty());
}

TEST_F(SearchDialogsTest, WithoutAViewOrTextTheButtonsDoNothing) {
    CommandFixture f("|abc");
    FindDialog find(&f.View(), nullptr, &m_settings);
    ReplaceDialog replace(&f.View(), nullptr, &m_settings);
    find.Prepare("");
    replace.Prepare("");
    EXPECT_FALSE(find.FindButton()->isEnabled());
    EXPECT_FALSE(replace.ReplaceAllButton()->isEnabled());
    find.FindBox()->setEditText("b");
    replace.FindBox()->setEditText("b");
    EXPECT_TRUE(find.MarkAllButton()->isEnabled());
    EXPECT_TRUE(replace.ReplaceButton()->isEnabled());
    // The view is closing: nothing is searched, nothing is touched.
    find.SetView(nullptr);
    replace.SetView(nullptr);
    EXPECT_EQ(find.View(), nullptr);
    EXPECT_FALSE(find.FindButton()->isEnabled());
    EXPECT_FALSE(replace.FindButton()->isEnabled());
    EXPECT_EQ(find.OnFind(), kNotFound);
    EXPECT_EQ(find.OnMarkAll(), 0);
    replace.OnReplaceAll();
    EXPECT_EQ(f.State(), "|abc");
}

TEST_F(SearchDialogsTest, PrepareTakesTheSettingsAndTheSeed) {
    m_settings.ignoreCase = false;
    m_settings.regex = true;
    m_settings.down = false;
    m_settings.keepCase = true;
    m_settings.findTexts = {"older", "oldest"};
    m_settings.replaceTexts = {"with"};
    CommandFixture f("|abc");
    FindDialog find(&f.View(), nullptr, &m_settings);
    find.Prepare("");
    EXPECT_EQ(find.FindBox()->currentText(), "older");
    EXPECT_EQ(find.FindBox()->count(), 2);
    EXPECT_TRUE(find.MatchCase()->isChecked());
    EXPECT_TRUE(find.Regex()->isChecked());
    EXPECT_TRUE(find.Up()->isChecked());
    find.Prepare("seed");
    EXPECT_EQ(find.FindBox()->currentText(), "seed");

    ReplaceDialog replace(&f.View(), nullptr, &m_settings);
    replace.Prepare("");
    EXPECT_EQ(replace.ReplaceBox()->currentText(), "with");
    EXPECT_TRUE(replace.KeepCase()->isChecked());
    // Keep case applies to plain replacements only.
    EXPECT_FALSE(replace.KeepCase()->isEnabled());
    replace.Regex()->setChecked(false);
    EXPECT_TRUE(replace.KeepCase()->isEnabled());
}

TEST_F(SearchDialogsTest, ReplaceOneThenTheNext) {
    CommandFixture f("|foo foo\nfoo");
    ReplaceDialog dialog(&f.View(), nullptr, &m_settings);
    dialog.Prepare("foo");
    dialog.ReplaceBox()->setEditText("bar");
    dialog.Down()->setChecked(true);
    // Nothing selected yet: the first press finds the match.
    dialog.OnReplace();
    EXPECT_EQ(f.State(), "^foo| foo\nfoo");
    dialog.OnReplace();
    EXPECT_EQ(f.State(), "bar ^foo|\nfoo");
    EXPECT_EQ(dialog.StatusText(), "");
    dialog.OnReplace();
    dialog.OnReplace();
    EXPECT_EQ(f.State(), "bar bar\nbar|");
    EXPECT_EQ(dialog.StatusText(), "No more \"foo\"");
    EXPECT_EQ(m_settings.replaceTexts, std::vector<std::string>{"bar"});
    // Find alone selects without replacing.
    dialog.FindBox()->setEditText("bar");
    EXPECT_EQ(dialog.OnFind(), kFoundAfterWrap);
    EXPECT_EQ(f.State(), "^bar| bar\nbar");
    dialog.FindBox()->setEditText("zzz");
    EXPECT_EQ(dialog.OnFind(), kNotFound);
    EXPECT_EQ(dialog.StatusText(), "Cannot find \"zzz\"");
}

TEST_F(SearchDialogsTest, ReplaceAllInTheFileIsOneUndoStep) {
    CommandFixture f("|foo Foo\nFOO foo\nfood");
    ReplaceDialog dialog(&f.View(), nullptr, &m_settings);
    dialog.Prepare("foo");
    ASSERT_TRUE(dialog.EntireFile()->isChecked());
    dialog.ReplaceBox()->setEditText("bar");
    dialog.MatchCase()->setChecked(false);
    dialog.KeepCase()->setChecked(true);
    dialog.WholeWords()->setChecked(true);
    dialog.OnReplaceAll();
    EXPECT_EQ(f.Doc().Buffer().LineText(0), "bar Bar");
    EXPECT_EQ(f.Doc().Buffer().LineText(1), "BAR bar");
    EXPECT_EQ(f.Doc().Buffer().LineText(2), "food");
    EXPECT_EQ(dialog.StatusText(), "Done! 4 replacements");
    EXPECT_TRUE(f.Doc().Undo());
    EXPECT_FALSE(f.Doc().GetUndoManager().CanUndo());
    EXPECT_EQ(CommandFixture::Marked(f.Doc().Buffer(), {0, 0}, {0, 0}), "|foo Foo\nFOO foo\nfood");

    dialog.FindBox()->setEditText("zzz");
    dialog.OnReplaceAll();
    EXPECT_EQ(dialog.StatusText(), "Could not find \"zzz\"");
    EXPECT_FALSE(f.Doc().GetUndoManager().CanUndo());
}

TEST_F(SearchDialogsTest, ReplaceAllInAMultiLineSelection) {
    CommandFixture f("x x\n^x x\nx| x\nx x");
    ReplaceDialog dialog(&f.View(), nullptr, &m_settings);
    // A selection over more than one line chooses "Selection".
    dialog.Prepare("x");
    ASSERT_TRUE(dialog.InSelection()->isChecked());
    dialog.ReplaceBox()->setEditText("y");
    dialog.OnReplaceAll();
    EXPECT_EQ(dialog.StatusText(), "Done! 3 replacements");
    EXPECT_EQ(f.Doc().Buffer().LineText(0), "x x");
    EXPECT_EQ(f.Doc().Buffer().LineText(1), "y y");
    EXPECT_EQ(f.Doc().Buffer().LineText(2), "y x");
    EXPECT_EQ(f.Doc().Buffer().LineText(3), "x x");
    EXPECT_TRUE(m_settings.inSelection);
    // Within one line the dialog proposes the entire file.
    f.View().SetSelection({0, 0}, {0, 1});
    dialog.Prepare("x");
    EXPECT_TRUE(dialog.EntireFile()->isChecked());
}

} // namespace
} // namespace korv
