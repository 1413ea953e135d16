// Find and replace on a view: find from the cursor with its wraps, FindNext and FindPrev with
// the current find text and their failure message, mark all, the replace dialog's single
// replace and replace-all through the ReplaceAll command.
#include "CommandFixture.h"
#include "edit/CommandFactory.h"
#include "edit/CommandHost.h"
#include "edit/CommandIds.h"
#include "edit/FindCommands.h"
#include "platform/Prompter.h"
#include "search/FindInDocument.h"
#include "search/FindOptions.h"
#include "search/FindSettings.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::CommandFixture;

// Registers itself as the command host while it lives, so the find code's status text and
// find-dialog requests land in fields the tests can read; the destructor clears the registration.
class StatusHost : public CommandHost {
public:
    StatusHost() { SetCommandHost(this); }
    ~StatusHost() override { SetCommandHost(nullptr); }
    void ShowFindDialog(CTextView&) override { ++findDialogs; }
    void SetStatusText(const std::string& text) override { status = text; }
    std::string status;
    int findDialogs = 0;
};

class FindCommandTest : public ::testing::Test {
protected:
    // AppFindSettings() is one shared object, so each test starts from default settings and the
    // old ones come back afterwards; otherwise the find history, the regex flag and
    // lastSearchSucceeded would carry into the next test.
    void SetUp() override {
        saved = AppFindSettings();
        AppFindSettings() = FindSettings();
    }
    void TearDown() override { AppFindSettings() = saved; }
    FindSettings saved;
    StatusHost host;
    ScriptedPrompter prompter;
};

TEST_F(FindCommandTest, FindFromCursorWrapsAndSelects) {
    CommandFixture f("foo one\nbar\nfoo| two");
    CTextView& view = f.View();
    EXPECT_EQ(FindFromCursor(view, "foo", view.Cursor(), kFindDown), kFoundAfterWrap);
    EXPECT_EQ(f.State(), "^foo| one\nbar\nfoo two");
    EXPECT_EQ(host.status, "Wrapped the bottom of file");
    EXPECT_TRUE(AppFindSettings().lastSearchSucceeded);

    host.status.clear();
    EXPECT_EQ(FindFromCursor(view, "foo", FindStartFor(view, false), 0), kFoundAfterWrap);
    EXPECT_EQ(f.State(), "foo one\nbar\n^foo| two");
    EXPECT_EQ(host.status, "Wrapped top of file");

    host.status.clear();
    EXPECT_EQ(FindFromCursor(view, "BAR", FindStartFor(view, false), kFindIgnoreCase), kFound);
    EXPECT_EQ(f.State(), "foo one\n^bar|\nfoo two");
    EXPECT_EQ(host.status, "");
    // A failed find keeps the selection and clears lastSearchSucceeded.
    EXPECT_EQ(FindFromCursor(view, "zzz", view.Cursor(), kFindDown), kNotFound);
    EXPECT_FALSE(AppFindSettings().lastSearchSucceeded);
    EXPECT_EQ(f.State(), "foo one\n^bar|\nfoo two");
}

TEST_F(FindCommandTest, FindNextAndPrevStepThroughMatches) {
    // The lookahead pattern matches only the "a" before a digit, so both passes must give the same
    // selections.
    for (bool regex : {false, true}) {
        CommandFixture f("|a1 a2\na3");
        // Each pass resets the settings because the previous pass left its pattern in the history
        // and its regex flag set.
        AppFindSettings() = FindSettings();
        AppFindSettings().regex = regex;
        FindSettings::AddToHistory(AppFindSettings().findTexts, regex ? "a(?=\\d)" : "a");
        CTextView& view = f.View();
        // The first find selects the "a" at the cursor; the second must start after that selection
        // to reach the "a" of "a2".
        ASSERT_TRUE(FindNextCommand(view, true));
        ASSERT_TRUE(FindNextCommand(view, true));
        EXPECT_EQ(f.State(), "a1 ^a|2\na3");
        ASSERT_TRUE(FindNextCommand(view, true));
        EXPECT_EQ(f.State(), "a1 a2\n^a|3");
        // Going up finds the match before the selection, not the one selected.
        ASSERT_TRUE(FindNextCommand(view, false));
        EXPECT_EQ(f.State(), "a1 ^a|2\na3");
        ASSERT_TRUE(FindNextCommand(view, false));
        EXPECT_EQ(f.State(), "^a|1 a2\na3");
    }
    EXPECT_TRUE(prompter.Requests().empty());
}

TEST_F(FindCommandTest, FindNextFailsWithMessage) {
    CommandFixture f("abc|");
    EXPECT_FALSE(FindNextCommand(f.View(), true));
    EXPECT_EQ(host.findDialogs, 1); // nothing searched for yet: the dialog opens
    // FindNext searches for the newest history entry: once "a(" is added below, the message names
    // "a(", not "zzz".
    FindSettings::AddToHistory(AppFindSettings().findTexts, "zzz");
    EXPECT_FALSE(FindNextCommand(f.View(), true));
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Cannot find \"zzz\""});
    // A pattern that does not compile finds nothing and says so the same way.
    AppFindSettings().regex = true;
    FindSettings::AddToHistory(AppFindSettings().findTexts, "a(");
    EXPECT_FALSE(FindNextCommand(f.View(), false));
    EXPECT_EQ(prompter.Texts().back(), "Cannot find \"a(\"");
}

TEST_F(FindCommandTest, TheHistoryIsUtf8AndFindNextConvertsItForTheDocument) {
    // The same remembered "é" finds the two bytes of a UTF-8 document and the one byte of a
    // Windows-1252 one; "日", which Windows-1252 cannot hold, is reported and not searched for.
    FindSettings::AddToHistory(AppFindSettings().findTexts, "\xc3\xa9");
    CommandFixture utf8("|caf\xc3\xa9");
    ASSERT_TRUE(FindNextCommand(utf8.View(), true));
    EXPECT_EQ(utf8.State(), "caf^\xc3\xa9|");
    CommandFixture cp1252("|caf\xe9 \xc3\xa9");
    cp1252.Doc().SetEncoding(TextEncoding::Cp1252);
    ASSERT_TRUE(FindNextCommand(cp1252.View(), true));
    EXPECT_EQ(cp1252.State(), "caf^\xe9| \xc3\xa9");
    FindSettings::AddToHistory(AppFindSettings().findTexts, "\xe6\x97\xa5");
    // The failure message names the text that cannot be converted, and it is the only message, so
    // the two finds before it showed none; the selection stays as it was.
    EXPECT_FALSE(FindNextCommand(cp1252.View(), true));
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_NE(prompter.Texts()[0].find("\xe6\x97\xa5"), std::string::npos) << prompter.Texts()[0];
    EXPECT_EQ(cp1252.State(), "caf^\xe9| \xc3\xa9");
}

TEST_F(FindCommandTest, EmptyRegexMatchesMoveOn) {
    CommandFixture f("|ab\ncd\nef");
    CTextView& view = f.View();
    // "^" matches the empty text at each line start; starting after the cursor keeps the search
    // off the empty match it stands on, so each find moves down one line.
    EXPECT_EQ(FindFromCursor(view, "^", FindStartFor(view, true), kFindRegex | kFindDown), kFound);
    EXPECT_EQ(f.State(), "ab\n|cd\nef");
    EXPECT_EQ(FindFromCursor(view, "^", FindStartFor(view, true), kFindRegex | kFindDown), kFound);
    EXPECT_EQ(f.State(), "ab\ncd\n|ef");
    EXPECT_EQ(FindFromCursor(view, "^", FindStartFor(view, false), kFindRegex), kFound);
    EXPECT_EQ(f.State(), "ab\n|cd\nef");
    EXPECT_EQ(FindFromCursor(view, "^", FindStartFor(view, false), kFindRegex), kFound);
    EXPECT_EQ(f.State(), "|ab\ncd\nef");
}

TEST_F(FindCommandTest, MarkAllPaintsEveryMatch) {
    CommandFixture f("a cat\ncatcat\n|");
    // The ranges come in document order, and "catcat" gives two adjacent, non-overlapping ones.
    EXPECT_EQ(MarkAll(f.View(), "cat", kFindDown), 3);
    const std::vector<TEXTRANGE> want = {{{0, 2}, {0, 5}}, {{1, 0}, {1, 3}}, {{1, 3}, {1, 6}}};
    EXPECT_EQ(f.View().FoundRanges(), want);
    EXPECT_EQ(MarkAll(f.View(), "cat", kFindWholeWord), 1);
    // A search with no match still replaces the marked ranges, leaving none.
    EXPECT_EQ(MarkAll(f.View(), "dog", 0), 0);
    EXPECT_TRUE(f.View().FoundRanges().empty());
}

TEST_F(FindCommandTest, ReplaceOneThenFindNext) {
    CommandFixture f("^foo| foo\nfoo");
    CTextView& view = f.View();
    // The selected "foo" matches, so it is replaced and the next "foo" selected; the empty string
    // means there is nothing to report.
    EXPECT_EQ(ReplaceCurrent(view, "foo", "bar", kFindDown), "");
    EXPECT_EQ(f.State(), "bar ^foo|\nfoo");
    EXPECT_EQ(ReplaceCurrent(view, "foo", "bar", kFindDown), "");
    // The third call replaces the last "foo"; with no match after it, it says so and leaves the
    // cursor after the new text.
    EXPECT_EQ(ReplaceCurrent(view, "foo", "bar", kFindDown), "No more \"foo\"");
    EXPECT_EQ(f.State(), "bar bar\nbar|");
    // A selection that is not a match is left alone; the search wraps to the first match.
    f.Load("x foo ^y|");
    // "y" is not a match, so nothing is replaced; nothing follows it, so the search wraps and
    // selects the "foo" before it.
    EXPECT_EQ(ReplaceCurrent(f.View(), "foo", "bar", kFindDown), "Passed the end of file");
    EXPECT_EQ(f.State(), "x ^foo| y");
    // Going up, the search goes on before the new text.
    f.Load("o o ^o|");
    // The last "o" becomes "oo" and the upward search starts before it, so the new "oo" is not
    // matched and the middle "o" is selected.
    EXPECT_EQ(ReplaceCurrent(f.View(), "o", "oo", 0), "");
    EXPECT_EQ(f.State(), "o ^o| oo");
    f.Load("^a=b| c=d");
    // With kFindRegex, $1 and $2 in the replacement stand for the pattern's groups, swapping the
    // two sides of "a=b".
    EXPECT_EQ(ReplaceCurrent(f.View(), "(\\w)=(\\w)", "$2=$1", kFindDown | kFindRegex), "");
    EXPECT_EQ(f.State(), "b=a ^c=d|");
}

TEST_F(FindCommandTest, ReplaceAllIsOneUndoableCommand) {
    CommandFixture f("foo Foo\n^FOO| foo");
    CTextView& view = f.View();
    // Ignoring case finds all four spellings, and keeping case gives each "bar" the case of what
    // it replaces: "Foo" becomes "Bar", "FOO" becomes "BAR".
    EXPECT_EQ(ReplaceAllCommand(view, "foo", "bar", kFindIgnoreCase | kFindKeepCase), "Done! 4 replacements");
    EXPECT_EQ(f.Doc().Buffer().LineText(0), "bar Bar");
    EXPECT_EQ(f.Doc().Buffer().LineText(1), "BAR bar");
    EXPECT_EQ(AppFindSettings().replaceCount, 4);
    // One undo brings back all four and leaves nothing more to undo, so the replace-all was a
    // single step.
    EXPECT_TRUE(f.Doc().Undo());
    EXPECT_FALSE(f.Doc().GetUndoManager().CanUndo());
    EXPECT_EQ(f.Doc().Buffer().LineText(0), "foo Foo");
    // In the selection only.
    view.SetSelection({1, 0}, {1, 3});
    EXPECT_EQ(ReplaceAllCommand(view, "foo", "x", kFindIgnoreCase | kFindInSelection),
              "Done! 1 replacements");
    EXPECT_EQ(f.Doc().Buffer().LineText(1), "x foo");
    EXPECT_EQ(ReplaceAllCommand(view, "zzz", "x", 0), "Could not find \"zzz\"");
    // A read-only document refuses the edit; the dialog has nothing to add.
    f.Doc().SetReadOnly(true);
    EXPECT_EQ(ReplaceAllCommand(view, "foo", "y", kFindIgnoreCase), "");
    EXPECT_EQ(f.Doc().Buffer().LineText(1), "x foo");
}

TEST_F(FindCommandTest, TheFindTextAndReplaceAllCommandsSearchTheView) {
    CommandFixture f("|one two one");
    int result = -1;
    const CommandArgs findOne = {CommandArg::Text("one"), CommandArg::Number(kFindDown)};
    // RunCommand reports whether the command ran and puts the find's result in result: the first
    // find selects the "one" at the cursor, the second the last "one", the third wraps back to the
    // first.
    EXPECT_TRUE(RunCommand(f.View(), kCmdFindText, findOne, &result));
    EXPECT_EQ(result, kFound);
    EXPECT_TRUE(RunCommand(f.View(), kCmdFindText, findOne, &result));
    EXPECT_EQ(f.State(), "one two ^one|");
    EXPECT_TRUE(RunCommand(f.View(), kCmdFindText, findOne, &result));
    EXPECT_EQ(result, kFoundAfterWrap);
    EXPECT_EQ(host.status, "Wrapped the bottom of file");
    const CommandArgs replace = {CommandArg::Text("one"), CommandArg::Text("1"),  CommandArg::Number(1),
                                 CommandArg::Number(1),   CommandArg::Number(-1), CommandArg::Number(-1),
                                 CommandArg::Number(0)};
    EXPECT_TRUE(RunCommand(f.View(), kCmdReplaceAll, replace, &result));
    // For the replace-all, result holds the number of replacements.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(f.Doc().Buffer().LineText(0), "1 two 1");
}

} // namespace
} // namespace korv
