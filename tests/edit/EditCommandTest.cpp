// Editing commands on small documents: state before, command, state after ("|" cursor, "^"
// anchor), then typing modes, word wrap, the Align family, the clipboard, drag and drop,
// commands from macros and read-only documents.
#include "CommandFixture.h"

#include "edit/BlockActions.h"
#include "edit/Clipboard.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/PositionActions.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korv {
namespace {

using test::CommandFixture;

CommandArgs Char(char c) {
    return {CommandArg::Number(static_cast<unsigned char>(c))};
}

struct EditCase {
    const char* before;
    int command;
    const char* after;
    char typed = 0;
};

// Readable case names in test listings (by default the record's bytes are printed).
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << Commands().NameFromId(c.command) << " on " << ::testing::PrintToString(std::string(c.before));
}

class EditTableTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTableTest, Edits) {
    const EditCase& c = GetParam();
    CommandFixture f(c.before);
    f.Run(c.command, c.typed ? Char(c.typed) : CommandArgs{});
    EXPECT_EQ(f.State(), c.after) << Commands().NameFromId(c.command) << " on " << c.before;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditTableTest,
    ::testing::Values(
        // Typing replaces the selection.
        EditCase{"ab|c", kCmdTypeChar, "abx|c", 'x'}, EditCase{"a^bc|d", kCmdTypeChar, "ax|d", 'x'},
        EditCase{"a|bc^d", kCmdTypeChar, "ax|d", 'x'},
        // Return keeps the indentation, cut at the cursor.
        EditCase{"  ab|cd", kCmdTypeReturn, "  ab\n  |cd"}, EditCase{"\t x|", kCmdTypeReturn, "\t x\n\t |"},
        EditCase{" |  x", kCmdTypeReturn, " \n |  x"}, EditCase{"a^bc|d", kCmdTypeReturn, "a\n|d"},
        // Tab: a tab, or the indent of a selection over lines.
        EditCase{"ab|", kCmdTypeTab, "ab\t|"}, EditCase{"a^b|c", kCmdTypeTab, "a\t|c"},
        EditCase{"a^b\ncd|", kCmdTypeTab, "^\tab\n\tcd|"}, EditCase{"a|b\nc^d", kCmdTypeTab, "|\tab\n\tcd^"},
        // Single characters, joining lines, and nothing to delete at the ends.
        EditCase{"ab\n|cd", kCmdTypeBackspace, "ab|cd"}, EditCase{"|ab", kCmdTypeBackspace, "|ab"},
        EditCase{"ab|\ncd", kCmdTypeDelete, "ab|cd"}, EditCase{"ab|", kCmdTypeDelete, "ab|"},
        EditCase{"a^bc|d", kCmdTypeDelete, "a|d"}, EditCase{"a^bc|d", kCmdTypeBackspace, "a|d"},
        // Words: runs of one class, a line end at the end of a line.
        EditCase{"|foo  bar", kCmdDeleteWordRight, "|  bar"},
        EditCase{"foo|  bar", kCmdDeleteWordRight, "foo|bar"},
        EditCase{"f|oo.bar", kCmdDeleteWordRight, "f|.bar"},
        EditCase{"ab|\ncd", kCmdDeleteWordRight, "ab|cd"},
        EditCase{"ab\ncd|", kCmdDeleteWordRight, "ab\ncd|"},
        EditCase{"foo  bar|", kCmdDeleteWordLeft, "foo  |"},
        EditCase{"foo  |bar", kCmdDeleteWordLeft, "foo|bar"},
        EditCase{"ab\n|cd", kCmdDeleteWordLeft, "ab|cd"}, EditCase{"|ab", kCmdDeleteWordLeft, "|ab"},
        EditCase{"a^b c|d", kCmdDeleteWordLeft, "ab |d"}, EditCase{"x fo|o bar", kCmdDeleteWord, "x | bar"},
        EditCase{"x |foo bar", kCmdDeleteWord, "x | bar"},
        EditCase{"x foo| bar", kCmdDeleteWord, "x foo| bar"},
        EditCase{"x foo | bar", kCmdDeleteWord, "x foo | bar"},
        EditCase{"x foo.|", kCmdDeleteWord, "x foo.|"},
        // Lines.
        EditCase{"ab|cd", kCmdDeleteLineRight, "ab|"}, EditCase{"ab|cd", kCmdDeleteLineLeft, "|cd"},
        EditCase{"ab\nc|d\nef", kCmdDeleteLine, "ab\n|ef"}, EditCase{"ab\nc|d", kCmdDeleteLine, "ab|"},
        EditCase{"a|b", kCmdDeleteLine, "|"},
        // Indent and unindent whole lines; without a selection the cursor stays on its text.
        EditCase{"a|b\ncd", kCmdIndent, "\ta|b\ncd"}, EditCase{"a^b\n\nc|d", kCmdIndent, "^\tab\n\t\n\tcd|"},
        EditCase{"a^b\n|cd", kCmdIndent, "^\tab\n|cd"},
        EditCase{"\t^ab\n    cd\n  \tef\n x\n      y|", kCmdUnindent, "^ab\ncd\nef\nx\n  y|"},
        EditCase{"\ta|b", kCmdUnindent, "a|b"}, EditCase{"a|b", kCmdUnindent, "a|b"},
        // Case: the selection, or the word at the cursor.
        EditCase{"hello wo|rld", kCmdSelectionUpper, "hello WO|RLD"},
        EditCase{"^ABC dEF|", kCmdSelectionLower, "^abc def|"},
        EditCase{"^hELLO wORLD\tx|", kCmdSelectionCapitalise, "^Hello World\tX|"},
        EditCase{"^aBc 1|", kCmdSelectionToggleCase, "^AbC 1|"},
        EditCase{"a | b", kCmdSelectionUpper, "a | b"},
        // Tabify and untabify (tab size 4).
        EditCase{"^        x|", kCmdSelectionTabify, "^\t\tx|"},
        EditCase{"        x|", kCmdSelectionTabify, "\t\tx|"},
        EditCase{"^abc x|", kCmdSelectionTabify, "^abc x|"},
        EditCase{"^abcd  x|", kCmdSelectionTabify, "^abcd  x|"},
        EditCase{"^a  \tb|", kCmdSelectionTabify, "^a\tb|"},
        // A combining mark at the start of a line takes a cell there, as the view shows it.
        EditCase{"^\xcc\x81"
                 "ab  x|",
                 kCmdSelectionTabify,
                 "^\xcc\x81"
                 "ab  x|"},
        EditCase{"^\xcc\x81"
                 "abc     x|",
                 kCmdSelectionTabify,
                 "^\xcc\x81"
                 "abc\t x|"},
        EditCase{"^\tx\n\t|", kCmdSelectionUntabify, "^    x\n    |"},
        EditCase{"ab^\tx|", kCmdSelectionUntabify, "ab^  x|"}));

TEST(EditCommandTest, OverwriteReplacesTheCharacterUnderTheCursorButNotTheLineEnd) {
    CommandFixture f("ab|cd\nef");
    f.Run(kCmdToggleInsertMode);
    EXPECT_TRUE(f.View().IsOverwrite());
    f.Run(kCmdTypeChar, Char('x'));
    f.Run(kCmdTypeChar, Char('y'));
    f.Run(kCmdTypeChar, Char('z'));
    EXPECT_EQ(f.State(), "abxyz|\nef");
    f.Load("a|bc");
    f.View().SetOverwrite(true);
    f.Run(kCmdTypeTab);
    EXPECT_EQ(f.State(), "a\t|c");
    f.Run(kCmdTypeText, {CommandArg::Text("XYZ")});
    EXPECT_EQ(f.State(), "a\tXYZ|");
}

TEST(EditCommandTest, TabWithInsertSpacesReachesTheNextTabStop) {
    CommandFixture f("a|");
    f.Prefs().EditValues().insertSpaces = true;
    f.Run(kCmdTypeTab);
    EXPECT_EQ(f.State(), "a   |");
    f.Run(kCmdTypeTab);
    EXPECT_EQ(f.State(), "a       |");
    f.Load("^ab\ncd|");
    f.Run(kCmdIndent);
    EXPECT_EQ(f.State(), "^    ab\n    cd|");
}

TEST(EditCommandTest, ReturnUsesTheDocumentsLineEndAndNoIndentWhenAutoIndentIsOff) {
    CommandFixture f("  ab|");
    f.Doc().SetFileType(kLineEndDos);
    f.Run(kCmdTypeReturn);
    EXPECT_EQ(f.Bytes(), "  ab\r\n  ");
    f.Load("  ab|");
    f.Doc().SetFileType(kLineEndBinary); // mixed: "\r\n"
    f.Prefs().EditValues().autoIndent = false;
    f.Run(kCmdTypeReturn);
    EXPECT_EQ(f.Bytes(), "  ab\r\n");
}

TEST(EditCommandTest, WordWrapMovesTheWordBeingTypedToANewLine) {
    CommandFixture f("  one two|");
    CPreferences& prefs = f.Prefs();
    prefs.EditValues().rhsMargin = 10;
    SetWordWrap(f.View(), true);
    f.Run(kCmdTypeChar, Char('x')); // column 10: "two" goes down, indented like its line
    EXPECT_EQ(f.State(), "  one\n  twox|");
    // One undo takes back the break and the character.
    f.Doc().Undo();
    EXPECT_EQ(f.State(), "  one two|");
    // White space is typed without a break; so is a word with nothing before it.
    f.Load("  one two|");
    SetWordWrap(f.View(), true);
    f.Run(kCmdTypeChar, Char(' '));
    EXPECT_EQ(f.State(), "  one two |");
    f.Load("  abcdefgh|");
    SetWordWrap(f.View(), true);
    f.Run(kCmdTypeChar, Char('x'));
    EXPECT_EQ(f.State(), "  abcdefghx|");
    // Without auto-indent the new line starts at the left margin, in tabs and spaces.
    prefs.EditValues().autoIndent = false;
    prefs.EditValues().lhsMargin = 5;
    prefs.EditValues().rhsMargin = 12;
    f.Load("one two three|");
    SetWordWrap(f.View(), true);
    f.Run(kCmdTypeChar, Char('s'));
    EXPECT_EQ(f.State(), "one two\n\t threes|");
    // Off: no break.
    f.Load("one two three|");
    SetWordWrap(f.View(), false);
    f.Run(kCmdTypeChar, Char('s'));
    EXPECT_EQ(f.State(), "one two threes|");
}

TEST(EditCommandTest, WordWrapBreaksAfterTheLastWordBreak) {
    // A word break is a blank or any character that is no word character: the word after it
    // goes down, the punctuation stays.
    const struct {
        const char* before;
        char typed;
        const char* after;
    } cases[] = {
        {"call(one.two|", 'x', "call(one.\ntwox|"},
        {"aa bb,ccc|", ',', "aa bb,\nccc,|"},
        {"one two_thr|", 'e', "one\ntwo_thre|"},
        {"(abcdefghij|", 'k', "(\nabcdefghijk|"},
        {"x = (y->zzz|", 'z', "x = (y->\nzzzz|"},
        // Beyond ASCII the word moves' rule: "€" ends a word, letters of any script do not.
        {"prix 9\xe2\x82\xac"
         "abc|",
         'd', "prix 9\xe2\x82\xac\nabcd|"},
        {"aa na\xc3\xafvet|", 'e', "aa\nna\xc3\xafvete|"},
    };
    for (const auto& c : cases) {
        CommandFixture f(c.before);
        f.Prefs().EditValues().rhsMargin = 10;
        f.Prefs().EditValues().autoIndent = false;
        f.Prefs().EditValues().lhsMargin = 0;
        SetWordWrap(f.View(), true);
        f.Run(kCmdTypeChar, Char(c.typed));
        EXPECT_EQ(f.State(), c.after) << c.before;
    }
}

TEST(EditCommandTest, WordWrapFlagFollowsTheSettingWhenItChanges) {
    CommandFixture f;
    EXPECT_FALSE(WordWrapOn(f.View()));
    f.Run(kCmdToggleWordWrap);
    EXPECT_TRUE(WordWrapOn(f.View()));
    f.Prefs().EditValues().wordWrap = true;
    EXPECT_TRUE(WordWrapOn(f.View()));
    f.Prefs().EditValues().wordWrap = false;
    EXPECT_FALSE(WordWrapOn(f.View()));
}

// ---- Align ------------------------------------------------------------------------------------

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : std::string(text) + " ") {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

TEST(AlignTest, FillsGreedilyAndAlignsEachLine) {
    const auto words = Words("aa bbb c dddd ee");
    // Width 10: a word joins while line + word stays below the width.
    EXPECT_EQ(AlignWords(words, kCmdAlignLeft, 0, 10, 4, true),
              (std::vector<std::string>{"aa bbb c", "dddd ee"}));
    EXPECT_EQ(AlignWords(words, kCmdAlignLeft, 2, 12, 4, true),
              (std::vector<std::string>{"  aa bbb c", "  dddd ee"}));
    EXPECT_EQ(AlignWords(words, kCmdAlignRight, 0, 10, 4, true),
              (std::vector<std::string>{"  aa bbb c", "   dddd ee"}));
    EXPECT_EQ(AlignWords(words, kCmdAlignCentre, 0, 10, 4, true),
              (std::vector<std::string>{" aa bbb c", " dddd ee"}));
    EXPECT_EQ(AlignWords(words, kCmdAlignCenter, 0, 10, 4, true),
              AlignWords(words, kCmdAlignCentre, 0, 10, 4, true));
    // Indentation in tabs and spaces unless spaces only.
    EXPECT_EQ(AlignWords(Words("x"), kCmdAlignRight, 0, 10, 4, false), (std::vector<std::string>{"\t\t x"}));
}

TEST(AlignTest, AWordLongerThanTheWidthIsCutIntoPieces) {
    EXPECT_EQ(AlignWords(Words("ab abcdefghijkl cd"), kCmdAlignLeft, 0, 5, 4, true),
              (std::vector<std::string>{"ab", "abcde", "fghij", "kl", "cd"}));
    EXPECT_TRUE(AlignWords(Words("ab"), kCmdAlignLeft, 10, 5, 4, true).empty());
}

TEST(AlignTest, JustifySpreadsTheExtraSpacesAndLeavesTheLastLineLeft) {
    // Width 20, "a b c d e f" is 11 long: 5 gaps, 9 extra: one each, then 4 spread with a step
    // of 5 / 4 = 1 starting at gap 2.
    const auto lines =
        AlignWords(Words("a b c d e f g h i j k l m n o p q r s t u v"), kCmdAlignJustify, 0, 20, 4, true);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 20u) << lines[i];
    EXPECT_EQ(lines.back(), "u v");
    // 7 gaps ("aa bb cc dd ee ff gg hh" is 23), width 26: 3 extra, step 7 / 3 = 2 from gap 3,
    // then round to gap 0 with the step down to 1.
    EXPECT_EQ(AlignWords(Words("aa bb cc dd ee ff gg hh xyz"), kCmdAlignJustify, 0, 26, 4, true).front(),
              "aa  bb cc dd  ee ff  gg hh");
    // Two extra over three gaps: step 3 / 3 = 1 from gap 1.
    EXPECT_EQ(AlignWords(Words("aa bb cc dd xyz"), kCmdAlignJustify, 0, 13, 4, true).front(),
              "aa bb  cc  dd");
}

TEST(AlignTest, CommandWorksOnTheParagraphOrTheSelectedLines) {
    CommandFixture f("first para\n\naa bbb c|\ndddd ee\n\nlast");
    f.Prefs().EditValues().rhsMargin = 8;
    f.Run(kCmdAlignRight);
    EXPECT_EQ(f.State(), "first para\n\naa bbb c\n dddd ee|\n\nlast");
    f.Load("^one two three four\nfive|");
    f.Prefs().EditValues().rhsMargin = 10;
    f.Run(kCmdAlignLeft);
    EXPECT_EQ(f.State(), "^one two\nthree four\nfive|");
    f.Load("\n|\nx");
    EXPECT_FALSE(f.Run(kCmdAlignLeft));
}

// ---- Clipboard --------------------------------------------------------------------------------

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { SetClipboard(&m_clipboard); }
    void TearDown() override { SetClipboard(nullptr); }
    MemoryClipboard m_clipboard;
    ScriptedPrompter m_prompter;
};

TEST_F(ClipboardTest, CopyCutAndPaste) {
    CommandFixture f("a^b\ncd|e");
    f.Doc().SetFileType(kLineEndDos);
    EXPECT_TRUE(f.Run(kCmdClipboardCopy));
    std::string text;
    ASSERT_TRUE(m_clipboard.GetText(text));
    EXPECT_EQ(text, "b\ncd");
    EXPECT_FALSE(f.Doc().GetUndoManager().CanUndo());
    EXPECT_TRUE(f.Run(kCmdClipboardCut));
    EXPECT_EQ(f.State(), "a|e");
    f.Run(kCmdClipboardPaste);
    f.Run(kCmdClipboardPaste);
    // Pasted line ends are the document's own.
    EXPECT_EQ(f.Bytes(), "ab\r\ncdb\r\ncde");
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{2, 2}));
    EXPECT_TRUE(m_prompter.Requests().empty());
    // Nothing selected: nothing copied or cut; an empty clipboard pastes nothing.
    EXPECT_FALSE(f.Run(kCmdClipboardCut));
    m_clipboard.Clear();
    EXPECT_FALSE(f.Run(kCmdClipboardPaste));
}

TEST_F(ClipboardTest, FailuresAreReportedAndACutThatCannotCopyDeletesNothing) {
    const std::pair<ClipboardError, const char*> cases[] = {
        {ClipboardError::CannotOpen, "Cannot open the Clipboard"},
        {ClipboardError::CannotEmpty, "Cannot empty the Clipboard"},
        {ClipboardError::NoMemory, "Cannot allocate memory for the Clipboard"},
        {ClipboardError::CannotSetData, "Unable to set Clipboard data"},
    };
    for (const auto& [error, message] : cases) {
        CommandFixture f("^abc|");
        m_clipboard.FailWith(error);
        m_prompter.Clear();
        EXPECT_FALSE(f.Run(kCmdClipboardCopy));
        EXPECT_FALSE(f.Run(kCmdClipboardCut));
        EXPECT_EQ(f.State(), "^abc|");
        EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{message, message}));
    }
}

// ---- Drag and drop, commands from macros, read-only -------------------------------------------

TEST(DragDropTest, MovesOrCopiesTheTextAndSelectsItWhereItLands) {
    CommandFixture f("abc\ndef\nghi");
    // Moving "bc\nd" after "h".
    auto run = [&](TEXTPOS dest, TEXTRANGE source, bool copy) {
        std::string text = f.Doc().Buffer().CopyRange(source.start, source.end, kLineEndNone);
        auto action = std::make_unique<DragDropAction>(dest, source, text, copy);
        action->SetTargetView(&f.View());
        return f.Doc().Execute(std::move(action));
    };
    EXPECT_TRUE(run({2, 2}, {{0, 1}, {1, 1}}, false));
    EXPECT_EQ(f.State(), "aef\ngh^bc\nd|i");
    f.Doc().Undo();
    EXPECT_EQ(f.Bytes(), "abc\ndef\nghi");
    EXPECT_TRUE(run({0, 0}, {{1, 1}, {2, 1}}, false)); // backwards
    EXPECT_EQ(f.State(), "^ef\ng|abc\ndhi");
    f.Doc().Undo();
    EXPECT_TRUE(run({1, 3}, {{0, 0}, {0, 2}}, true));
    EXPECT_EQ(f.State(), "abc\ndef^ab|\nghi");
    f.Doc().Undo();
    EXPECT_FALSE(run({0, 2}, {{0, 1}, {1, 1}}, false)); // onto itself
    EXPECT_EQ(f.Bytes(), "abc\ndef\nghi");
}

TEST(EditCommandTest, MacroArgumentsAreOneBased) {
    CommandFixture f("abc\ndef|");
    EXPECT_TRUE(f.Run(kCmdReplaceText, {CommandArg::Number(1), CommandArg::Number(2), CommandArg::Number(2),
                                        CommandArg::Number(2), CommandArg::Text("X")}));
    EXPECT_EQ(f.Bytes(), "aXef");
    // An end of -1 reaches the end of the document; positions outside it are clamped.
    f.Run(kCmdReplaceText, {CommandArg::Number(1), CommandArg::Number(3), CommandArg::Number(-1),
                            CommandArg::Number(-1), CommandArg::Text("!")});
    EXPECT_EQ(f.Bytes(), "aX!");
    f.Run(kCmdReplaceText, {CommandArg::Number(99), CommandArg::Number(99), CommandArg::Number(-5),
                            CommandArg::Number(0), CommandArg::Text("?")});
    EXPECT_EQ(f.Bytes(), "aX!?");
    f.View().SetCursor({0, 0});
    f.Run(kCmdTypeChar, {CommandArg::Text("z")});
    f.Run(kCmdTypeText, {CommandArg::Text("ab\ncd")});
    EXPECT_EQ(f.State(), "zab\ncd|aX!?");
    // Commands without arguments ignore them.
    EXPECT_TRUE(f.Run(kCmdCursorDocEnd, {CommandArg::Number(3)}));
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{1, 6}));
}

TEST(EditCommandTest, ReadOnlyDocumentsRefuseEveryChange) {
    CountingSoundPlayer sounds;
    CommandFixture f("a^bc|d");
    f.Doc().SetReadOnly(true);
    EXPECT_FALSE(f.Run(kCmdTypeChar, Char('x')));
    EXPECT_FALSE(f.Run(kCmdTypeDelete));
    EXPECT_FALSE(f.Run(kCmdSelectionUpper));
    EXPECT_EQ(f.State(), "a^bc|d");
    EXPECT_EQ(sounds.Count(), 3);
    // Moves still work.
    EXPECT_TRUE(f.Run(kCmdCursorLineEnd));
}

TEST(EditCommandTest, RepeatLastRepeatsTheLastActionInTheView) {
    CommandFixture f("|abcdef");
    f.Run(kCmdTypeChar, Char('x'));
    f.Run(kCmdRepeatLast);
    EXPECT_EQ(f.State(), "xx|abcdef");
    f.Run(kCmdCursorRight);
    f.Run(kCmdRepeatLast);
    EXPECT_EQ(f.State(), "xxab|cdef");
    f.Run(kCmdDeleteWordRight);
    f.Run(kCmdRepeatLast);
    EXPECT_EQ(f.State(), "xxab|");
    CommandFixture fresh("abc|");
    EXPECT_FALSE(fresh.Run(kCmdRepeatLast));
}

TEST(EditCommandTest, EveryNamedCommandRunsByName) {
    CommandFixture f("ab|c");
    EXPECT_TRUE(RunCommandByName(f.View(), "CursorLineEnd"));
    EXPECT_TRUE(RunCommandByName(f.View(), "TypeChar", Char('!')));
    EXPECT_EQ(f.State(), "abc!|");
    EXPECT_FALSE(RunCommandByName(f.View(), "NoSuchCommand"));
    EXPECT_FALSE(RunCommand(f.View(), 12345));
}

} // namespace
} // namespace korv
