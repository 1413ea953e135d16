// Cursor commands on small documents: state before, command, state after ("|" cursor, "^"
// anchor), then the moves that depend on the window (goal column, pages, Brief home and end,
// line wrap, scrolling), and bookmarks.
#include "CommandFixture.h"

#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/CursorMoves.h"
#include "platform/Sound.h"
#include "view/Bookmarks.h"

#include <gtest/gtest.h>

#include <vector>

namespace korv {
namespace {

using test::CommandFixture;

struct MoveCase {
    const char* before;
    int command;
    const char* after;
};

// Readable case names in test listings (by default the record's bytes are printed).
void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << Commands().NameFromId(c.command) << " on " << ::testing::PrintToString(std::string(c.before));
}

class CursorTableTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CursorTableTest, Moves) {
    const MoveCase& c = GetParam();
    CommandFixture f(c.before);
    f.Run(c.command);
    EXPECT_EQ(f.State(), c.after) << Commands().NameFromId(c.command) << " on " << c.before;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorTableTest,
    ::testing::Values(
        // Words right: a word start after a non-word, punctuation after non-punctuation.
        MoveCase{"|foo  bar", kCmdCursorWordRight, "foo  |bar"},
        MoveCase{"|foo.bar", kCmdCursorWordRight, "foo|.bar"},
        MoveCase{"foo|.bar", kCmdCursorWordRight, "foo.|bar"},
        MoveCase{"foo |bar", kCmdCursorWordRight, "foo bar|"},
        MoveCase{"ab|\ncd", kCmdCursorWordRight, "ab\n|cd"},
        MoveCase{"ab\ncd|", kCmdCursorWordRight, "ab\ncd|"},
        // Words left.
        MoveCase{"foo bar|", kCmdCursorWordLeft, "foo |bar"},
        MoveCase{"foo |bar", kCmdCursorWordLeft, "|foo bar"},
        MoveCase{"ab\n|cd", kCmdCursorWordLeft, "ab|\ncd"}, MoveCase{"|ab", kCmdCursorWordLeft, "|ab"},
        MoveCase{"x = foo(a)|", kCmdCursorWordLeft, "x = foo(|a)"},
        // Characters, across line ends and stopping at the ends of the document.
        MoveCase{"ab\n|cd", kCmdCursorLeft, "ab|\ncd"}, MoveCase{"|ab", kCmdCursorLeft, "|ab"},
        MoveCase{"ab|\ncd", kCmdCursorRight, "ab\n|cd"}, MoveCase{"ab\ncd|", kCmdCursorRight, "ab\ncd|"},
        MoveCase{"ab|c", kCmdCursorLeftExtend, "a|b^c"}, MoveCase{"a|b^c", kCmdCursorRightExtend, "ab|c"},
        // A plain horizontal move with a selection only collapses it, at the cursor.
        MoveCase{"a^bc|d", kCmdCursorLeft, "abc|d"}, MoveCase{"a|bc^d", kCmdCursorRight, "a|bcd"},
        MoveCase{"a^bc|d", kCmdCursorWordRight, "abc|d"},
        // Line and document ends.
        MoveCase{"ab|cd", kCmdCursorLineStart, "|abcd"}, MoveCase{"ab|cd", kCmdCursorLineEnd, "abcd|"},
        MoveCase{"ab|cd", kCmdCursorLineEndExtend, "ab^cd|"},
        MoveCase{"ab\nc|d", kCmdCursorDocStart, "|ab\ncd"}, MoveCase{"a|b\ncd", kCmdCursorDocEnd, "ab\ncd|"},
        MoveCase{"a|b\ncd", kCmdCursorDocEndExtend, "a^b\ncd|"},
        // Smart home alternates between the text and the line start.
        MoveCase{"    x|", kCmdCursorHome, "    |x"}, MoveCase{"    |x", kCmdCursorHome, "|    x"},
        MoveCase{"|    x", kCmdCursorHome, "    |x"}, MoveCase{"  |  x", kCmdCursorHome, "|    x"},
        MoveCase{"  |  ", kCmdCursorHome, "|    "}, MoveCase{"    x|", kCmdCursorHomeExtend, "    |x^"},
        // Up and down keep the column, clamped to the line.
        MoveCase{"abc|def\nab", kCmdCursorDown, "abcdef\nab|"}, MoveCase{"a\nab|c", kCmdCursorUp, "a|\nabc"},
        MoveCase{"|ab", kCmdCursorUp, "|ab"}, MoveCase{"a|b\ncd", kCmdCursorDownExtend, "a^b\nc|d"},
        // Kinds without a move.
        MoveCase{"a|b", kCmdCursorFirst + 16, "a|b"}, MoveCase{"a|b", kCmdCursorFirst + 25, "a|b"}));

std::string Lines(int count, const char* text = "line") {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "\n" : "") + std::string(text) + std::to_string(i);
    return out;
}

TEST(CursorMoveTest, VerticalMovesReturnToTheGoalColumnAfterAShortLine) {
    CommandFixture f("abcde|f\nab\nabcdefgh\n\tx");
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{1, 2}));
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{2, 5}));
    // The goal is a display column: on a line starting with a tab (4 columns), column 5 is
    // the x after it.
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{3, 2}));
    // A horizontal move sets a new goal.
    f.Run(kCmdCursorLeft);
    f.Run(kCmdCursorUp);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{2, 4}));
}

TEST(CursorMoveTest, PageMovesScrollAndMoveByTheRowsShownStoppingAtTheStart) {
    CommandFixture f;
    f.Load(Lines(30), 10);
    f.View().SetCursor({2, 3});
    f.Run(kCmdCursorPageDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{12, 3}));
    EXPECT_EQ(f.View().FirstRow(), 10);
    f.Run(kCmdCursorPageUpExtend);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{2, 3}));
    EXPECT_EQ(f.View().Anchor(), (TEXTPOS{12, 3}));
    EXPECT_EQ(f.View().FirstRow(), 0);
    f.Run(kCmdCursorPageUp);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 3}));
    f.View().SetCursor({25, 1});
    f.Run(kCmdCursorPageDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{29, 1}));
}

TEST(CursorMoveTest, WithLineWrapVerticalMovesGoByDisplayRows) {
    CommandFixture f;
    // 40 visible columns: the first line takes three rows.
    f.Load(std::string(100, 'a') + "\nshort", 10);
    f.View().SetLineWrap(true);
    ASSERT_EQ(f.View().VisibleColumns(), 40);
    f.View().SetCursor({0, 5});
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 45}));
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 85}));
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{1, 5}));
    f.Run(kCmdCursorUp);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 85}));
    // A wide character that does not fit at the end of a row starts the next one and leaves an
    // empty cell behind: the goal is the column within the row, not the column in the line.
    f.Load(std::string(39, 'a') + "\xe6\x97\xa5" + std::string(50, 'b'), 10);
    f.View().SetLineWrap(true);
    f.View().SetCursor({0, 42}); // after the wide character, at the second cell of row 1
    ASSERT_EQ(f.View().PositionToRowColumn(f.View().Cursor()).row, 1);
    ASSERT_EQ(f.View().PositionToRowColumn(f.View().Cursor()).column, 2);
    f.Run(kCmdCursorDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 39 + 3 + 38 + 2}));
    f.Run(kCmdCursorUp);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 42}));
    f.Run(kCmdCursorUp);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 2}));
    // A page of rows, not of lines.
    f.Load(std::string(100, 'a') + "\n" + Lines(20), 4);
    f.View().SetLineWrap(true);
    f.View().SetCursor({0, 1});
    f.Run(kCmdCursorPageDown);
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{2, 1}));
    EXPECT_EQ(f.View().FirstRow(), 4);
}

TEST(CursorMoveTest, BriefHomeGoesToLineStartWindowTopThenDocumentStart) {
    CommandFixture f;
    f.Load(Lines(30), 10);
    f.View().ScrollToRow(5);
    f.View().SetCursor({10, 3});
    const TEXTPOS expected[] = {{10, 0}, {5, 0}, {0, 0}, {0, 0}};
    for (const TEXTPOS& pos : expected) {
        f.Run(kCmdCursorHomeBrief);
        EXPECT_EQ(f.View().Cursor(), pos);
    }
}

TEST(CursorMoveTest, BriefEndGoesToLineEndWindowBottomThenDocumentEnd) {
    CommandFixture f;
    f.Load(Lines(30), 10);
    f.View().ScrollToRow(5);
    f.View().SetCursor({6, 0});
    const TEXTPOS expected[] = {{6, 5}, {14, 6}, {29, 6}};
    for (const TEXTPOS& pos : expected) {
        f.Run(kCmdCursorEndBrief);
        EXPECT_EQ(f.View().Cursor(), pos);
    }
    f.View().SetCursor({6, 0});
    f.Run(kCmdCursorEndBriefExtend);
    EXPECT_EQ(f.View().Anchor(), (TEXTPOS{6, 0}));
}

TEST(CursorMoveTest, MovesBringTheCursorIntoViewAndScrollCommandsKeepItInside) {
    CommandFixture f;
    f.Load(Lines(30), 10);
    f.Run(kCmdCursorDocEnd);
    EXPECT_TRUE(f.View().IsCursorVisible());
    EXPECT_EQ(f.View().FirstRow(), 20);
    f.Run(kCmdCursorScrollUp);
    EXPECT_EQ(f.View().FirstRow(), 19);
    EXPECT_EQ(f.View().Cursor().line, 28);
    f.Run(kCmdCursorDocStart);
    f.Run(kCmdCursorScrollDown);
    EXPECT_EQ(f.View().FirstRow(), 1);
    EXPECT_EQ(f.View().Cursor().line, 1);
}

TEST(CursorMoveTest, EmptyDocumentMovesStayAtTheStart) {
    CommandFixture f;
    f.Doc().Buffer().Clear();
    for (int id = kCmdCursorFirst; id <= kCmdCursorLast; ++id) {
        f.Run(id);
        EXPECT_EQ(f.View().Cursor(), (TEXTPOS{0, 0})) << Commands().NameFromId(id);
    }
}

// Counts the sounds by kind.
class SoundLog : public SoundPlayer {
public:
    SoundLog() { SetSoundPlayer(this); }
    ~SoundLog() override { SetSoundPlayer(nullptr); }
    void Play(SoundId sound) override { played.push_back(sound); }
    std::vector<SoundId> played;
};

TEST(BookmarkTest, NextAndPreviousWrapRoundAndSoundWhenThereIsNone) {
    SoundLog sounds;
    CommandFixture f;
    f.Load(Lines(30), 10);
    f.View().SetCursor({3, 2});
    f.Run(kCmdToggleBookmark);
    EXPECT_TRUE(f.Doc().Buffer().IsBookmarked(3));
    f.View().SetCursor({20, 2});
    f.Run(kCmdToggleBookmark);
    f.View().SetCursor({5, 4});
    EXPECT_TRUE(f.Run(kCmdNextBookmark));
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{20, 0}));
    EXPECT_TRUE(f.View().IsCursorVisible());
    EXPECT_TRUE(f.Run(kCmdNextBookmark)); // round the end
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{3, 0}));
    EXPECT_TRUE(f.Run(kCmdPrevBookmark)); // round the start
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{20, 0}));
    // The cursor's own line comes last.
    f.Run(kCmdToggleBookmark);
    EXPECT_TRUE(f.Run(kCmdPrevBookmark));
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{3, 0}));
    EXPECT_TRUE(f.Run(kCmdNextBookmark));
    EXPECT_EQ(f.View().Cursor(), (TEXTPOS{3, 0}));
    EXPECT_TRUE(sounds.played.empty());
    f.Run(kCmdToggleBookmark);
    EXPECT_FALSE(f.Run(kCmdNextBookmark));
    EXPECT_FALSE(f.Run(kCmdPrevBookmark));
    EXPECT_EQ(sounds.played, (std::vector<SoundId>{SoundId::Beep, SoundId::Refusal}));
    // A document of one line has nowhere to go, bookmark or not.
    f.Load("only|");
    f.Run(kCmdToggleBookmark);
    EXPECT_FALSE(f.Run(kCmdNextBookmark));
    // Bookmark moves leave no undo record.
    EXPECT_FALSE(f.Doc().GetUndoManager().CanUndo());
}

} // namespace
} // namespace korv
