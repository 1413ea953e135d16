/*
 * Exercises LineBuffer through its public calls: inserted text is split at "\r\n", a lone "\r" or
 * a lone "\n"; deletions join the range's two ends; positions, ranges and offsets are resolved and
 * clamped; ranges are copied with terminators chosen by kind; word and token edges are tested;
 * per-line flags and end states are checked; and appends are refused when too large. Most cases
 * build a buffer, apply one edit, then compare the lines, as Lines gives them, and their kinds, as
 * Kinds gives them, with literal vectors. As the expected kind vectors show, Unix is 0, Dos 1, Mac
 * 2 and None 4.
 */
#include "TestActions.h"

#include "document/LineBuffer.h"
#include "document/LineEnd.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace korv {
namespace {

using test::Fill;
using test::Kinds;
using test::Lines;
using Strings = std::vector<std::string>;

TEST(LineBufferInsert, LineEndInsideALineSplitsIt) {
    // The terminator found in the text ends the head; the rest keeps the split line's own.
    struct Case {
        // The terminator that the split line has before the insert.
        int kind;
        // Expected kinds: the head always gets Dos from the inserted "\r\n", and the tail "ycd"
        // keeps the original kind.
        std::vector<int> kinds;
    };
    for (const Case& c :
         {Case{kLineEndDos, {1, 1}}, Case{kLineEndNone, {1, 4}}, Case{kLineEndUnix, {1, 0}}}) {
        LineBuffer buffer;
        buffer.AppendLine("abcd", c.kind);
        EXPECT_EQ(buffer.InsertText({0, 2}, "x\r\ny"), (TEXTPOS{1, 1}));
        EXPECT_EQ(Lines(buffer), (Strings{"abx", "ycd"}));
        EXPECT_EQ(Kinds(buffer), c.kinds) << "original kind " << c.kind;
    }
}

TEST(LineBufferInsert, FirstInsertIntoAnEmptyBufferCreatesADosLine) {
    LineBuffer buffer;
    EXPECT_EQ(buffer.LineCount(), 0);
    EXPECT_EQ(buffer.InsertText({3, 7}, "hi"), (TEXTPOS{0, 2}));
    EXPECT_EQ(Lines(buffer), (Strings{"hi"}));
    EXPECT_EQ(buffer.LineEndKind(0), kLineEndDos);

    LineBuffer unchanged;
    // An empty insert makes no line and hands back the position it was given, even one that does
    // not exist.
    EXPECT_EQ(unchanged.InsertText({2, 5}, ""), (TEXTPOS{2, 5}));
    EXPECT_EQ(unchanged.LineCount(), 0);
}

TEST(LineBufferInsert, EveryKindOfLineEndAndNulBytes) {
    LineBuffer buffer;
    buffer.AppendLine("[]", kLineEndNone);
    const std::string text("a\rb\r\nc\nd\0e\r", 11);
    // Traced: "[a" ends at "\r" (Mac), "b" at "\r\n" (Dos), "c" at "\n" (Unix), "d\0e" at "\r"
    // (Mac), and "]" keeps the None of the original line, so the insert ends at {4,0}.
    EXPECT_EQ(buffer.InsertText({0, 1}, text), (TEXTPOS{4, 0}));
    EXPECT_EQ(Lines(buffer), (Strings{"[a", "b", "c", std::string("d\0e", 3), "]"}));
    EXPECT_EQ(Kinds(buffer), (std::vector<int>{2, 1, 0, 2, 4}));
    EXPECT_EQ(buffer.LineLength(3), 3);
    // The NUL byte is ordinary text inside a line, counted in its length.
    EXPECT_EQ(buffer.GetChar(3, 1), '\0');
    // Each line's own terminator brings back exactly what went in.
    EXPECT_EQ(buffer.CopyRange({0, 0}, buffer.LastPosition(), kLineEndNone), "[" + text + "]");
    // Unix rewrites every terminator as "\n": four of them, so 11 inserted bytes plus "[" and "]"
    // minus the two bytes of "\r\n" shrunk to one give 12.
    EXPECT_EQ(buffer.CopyRange({0, 0}, buffer.LastPosition(), kLineEndUnix),
              std::string("[a\nb\nc\nd\0e\n]", 12));
}

TEST(LineBufferInsert, ManyLinesIntoTheMiddleKeepTheirOrder) {
    LineBuffer buffer;
    Fill(buffer, {"first", "last"});
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(buffer.InsertText({1, 0}, text), (TEXTPOS{10001, 0}));
    ASSERT_EQ(buffer.LineCount(), 10002);
    EXPECT_EQ(buffer.LineText(0), "first");
    EXPECT_EQ(buffer.LineText(1), "line 0");
    EXPECT_EQ(buffer.LineText(5000), "line 4999");
    EXPECT_EQ(buffer.LineText(10000), "line 9999");
    EXPECT_EQ(buffer.LineText(10001), "last");
    EXPECT_EQ(buffer.LineEndKind(10001), kLineEndDos);
    buffer.CheckInvariants();

    // Deleting from the end of "first" to the start of "last" joins the two around the removed
    // block.
    EXPECT_TRUE(buffer.DeleteRange({0, 5}, {10001, 0}));
    EXPECT_EQ(Lines(buffer), (Strings{"firstlast"}));
    buffer.CheckInvariants();
}

TEST(LineBufferInsert, TextTakenFromTheSameLine) {
    LineBuffer buffer;
    buffer.AppendLine("abc", kLineEndUnix);
    // The source view for each round is read from the same line that the insert changes.
    buffer.InsertText({0, 3}, "def"); // the line now has storage of its own, which may move
    for (int round = 0; round < 6; ++round) {
        // The expected text is copied before the call, so the buffer must read its source before
        // the line's storage changes; after 6 rounds "abcdef" is 384 bytes.
        const std::string expected = std::string(buffer.LineText(0)) + std::string(buffer.LineText(0));
        buffer.InsertText({0, 0}, buffer.LineText(0));
        EXPECT_EQ(buffer.LineText(0), expected);
    }
    // The reader may store line-end bytes inside a line; inserting such a line into itself
    // splits it while its storage is rebuilt.
    LineBuffer split;
    // Line-end bytes given to AppendLine stay inside the line, since only inserted text is split.
    split.AppendLine("x\ny", kLineEndDos);
    split.InsertText({0, 3}, "z");
    // Inserting "x\nyz" at column 1 of itself: "x" + "x" ends at the inserted "\n" (Unix), and
    // "yz" + the tail "\nyz" keeps the line's Dos.
    split.InsertText({0, 1}, split.LineText(0));
    EXPECT_EQ(Lines(split), (Strings{"xx", "yz\nyz"}));
    EXPECT_EQ(Kinds(split), (std::vector<int>{kLineEndUnix, kLineEndDos}));
}

TEST(LineBufferDelete, JoinsTheEndsAndKeepsTheFirstLinesTerminator) {
    LineBuffer buffer;
    buffer.AppendLine("abcd", kLineEndUnix);
    buffer.AppendLine("efgh", kLineEndDos);
    buffer.AppendLine("ijkl", kLineEndMac);
    buffer.AppendLine("mn", kLineEndNone);
    EXPECT_TRUE(buffer.DeleteRange({2, 1}, {0, 2})); // given backwards
    EXPECT_EQ(Lines(buffer), (Strings{"abjkl", "mn"}));
    EXPECT_EQ(Kinds(buffer), (std::vector<int>{kLineEndUnix, kLineEndNone}));
    // Joined with the last line, which has no terminator, the line becomes the last one.
    EXPECT_TRUE(buffer.DeleteRange({0, 5}, {1, 0}));
    EXPECT_EQ(Lines(buffer), (Strings{"abjklmn"}));
    EXPECT_EQ(Kinds(buffer), (std::vector<int>{kLineEndNone}));

    // Whole lines deleted (from column 0): what is left is the end line's, with its own end.
    LineBuffer whole;
    whole.AppendLine("one", kLineEndUnix);
    whole.AppendLine("two", kLineEndDos);
    whole.AppendLine("three", kLineEndMac);
    whole.AppendLine("", kLineEndNone);
    EXPECT_TRUE(whole.DeleteRange({0, 0}, {2, 2}));
    EXPECT_EQ(Lines(whole), (Strings{"ree", ""}));
    EXPECT_EQ(Kinds(whole), (std::vector<int>{kLineEndMac, kLineEndNone}));
}

TEST(LineBufferDelete, RangeEndConventionsAndEmptyRanges) {
    LineBuffer buffer;
    Fill(buffer, {"one", "two", "three"});
    // Each empty range still reports success.
    EXPECT_TRUE(buffer.DeleteRange({1, 1}, {1, 1}));
    EXPECT_EQ(buffer.LineCount(), 3);
    EXPECT_TRUE(buffer.DeleteRange({0, 1}, {0, -1})); // column -1: end of that line
    EXPECT_TRUE(buffer.DeleteRange({1, 1}, {-1, 0})); // line -1: end of the text
    EXPECT_EQ(Lines(buffer), (Strings{"o", "t"}));

    LineBuffer empty;
    // Deleting in an empty buffer succeeds and still leaves no lines.
    EXPECT_TRUE(empty.DeleteRange({0, 0}, {5, 5}));
    EXPECT_EQ(empty.LineCount(), 0);
}

TEST(LineBuffer, LongestLineOnlyGrowsUntilCleared) {
    LineBuffer buffer;
    Fill(buffer, {"short", "the longest line"});
    EXPECT_EQ(buffer.LongestLine(), 16);
    // Emptying the longest line does not lower the count: it only grows.
    EXPECT_TRUE(buffer.DeleteRange({1, 0}, {1, -1}));
    EXPECT_EQ(buffer.LongestLine(), 16);
    // The insert makes lines "short", the 20-byte "0123456789abcdefghij" and "xy".
    buffer.InsertText({0, 5}, "\n0123456789abcdefghij\nxy"); // a longer line made by an insert
    EXPECT_EQ(buffer.LongestLine(), 20);
    // Joining "short" (5) with the 20-byte line gives 25, now the longest.
    EXPECT_TRUE(buffer.DeleteRange({0, 5}, {1, 0})); // and by a join
    EXPECT_EQ(buffer.LineText(0), "short0123456789abcdefghij");
    EXPECT_EQ(buffer.LongestLine(), 25);
    buffer.Clear();
    EXPECT_EQ(buffer.LongestLine(), 0);
    EXPECT_EQ(buffer.LineCount(), 0);
}

TEST(LineBuffer, MissingLinesReadAsEmpty) {
    LineBuffer buffer;
    Fill(buffer, {"ab"});
    for (int line : {-1, 1, 1000}) {
        EXPECT_EQ(buffer.LineText(line), "");
        EXPECT_EQ(buffer.LineLength(line), 0);
        EXPECT_EQ(buffer.LineEndKind(line), kLineEndNone);
        // Past the end of any line, or on a missing line, GetChar reads '\n'.
        EXPECT_EQ(buffer.GetChar(line, 0), '\n');
        EXPECT_FALSE(buffer.IsBookmarked(line));
        EXPECT_TRUE(buffer.EndState(line).IsEmpty());
    }
    EXPECT_EQ(buffer.GetChar(0, 1), 'b');
    EXPECT_EQ(buffer.GetChar(0, 2), '\n');
    EXPECT_EQ(buffer.GetChar(0, -1), '\n');
}

TEST(LineBufferPositions, ValidityAndClamping) {
    LineBuffer empty;
    EXPECT_TRUE(empty.IsValidPosition(0, 0));
    EXPECT_FALSE(empty.IsValidPosition(0, 1));
    EXPECT_TRUE(empty.IsValidPosition(0, -1));
    EXPECT_EQ(empty.LastPosition(), (TEXTPOS{0, 0}));
    TEXTPOS pos{4, 4};
    empty.ClampPosition(pos);
    EXPECT_EQ(pos, (TEXTPOS{0, 0}));

    LineBuffer buffer;
    Fill(buffer, {"abc", "", "hello"});
    const struct {
        int line, col;
        bool valid;
    } validity[] = {{0, 0, true},  {0, 3, true},  {0, 4, true},   {0, 5, false},
                    {1, 1, true},  {2, 6, true},  {3, 0, false},  {-1, 0, false},
                    {0, -1, true}, {1, -1, true}, {0, -2, false}, {3, -1, false}};
    // Columns up to the line's length plus one are valid: {0,4} on "abc", {1,1} on the empty line
    // and {2,6} on "hello"; a line of -1 is refused as a position.
    for (const auto& c : validity)
        EXPECT_EQ(buffer.IsValidPosition(c.line, c.col), c.valid) << c.line << "," << c.col;
    EXPECT_TRUE(buffer.IsValidRange({0, 1}, {-1, 0}));
    // A line of -1 is accepted only as the end of a range, where it means the end of the text.
    EXPECT_FALSE(buffer.IsValidRange({-1, 0}, {0, 1}));
    EXPECT_FALSE(buffer.IsValidRange({0, 1}, {3, 0}));
    EXPECT_TRUE(buffer.IsValidRange({0, 1}, {2, -1})); // -1: to the end of the line
    EXPECT_TRUE(empty.IsValidRange({0, 0}, {0, -1}));

    const struct {
        TEXTPOS in, out;
    } clamps[] = {{{0, 2}, {0, 2}}, {{0, 9}, {0, 3}}, {{0, -1}, {0, 3}},
                  {{1, 3}, {1, 0}}, {{3, 0}, {2, 5}}, {{-1, 1}, {2, 5}}};
    // A column past the end or -1 goes to the line's length, and a line past the end or -1 goes to
    // the last position {2,5}.
    for (const auto& c : clamps) {
        TEXTPOS p = c.in;
        buffer.ClampPosition(p);
        EXPECT_EQ(p, c.out) << c.in.line << "," << c.in.col;
    }
}

// The one resolution every ranged operation shares (the document, find and replace, export).
TEST(LineBufferPositions, RangesResolveEndsThenClampThenOrder) {
    LineBuffer buffer;
    Fill(buffer, {"abc", "", "hello"});
    const struct {
        TEXTPOS start, end;
        TEXTRANGE out;
    } cases[] = {
        {{0, 1}, {2, 2}, {{0, 1}, {2, 2}}},   // already in order and inside
        {{0, 0}, {-1, 0}, {{0, 0}, {2, 5}}},  // an end line of -1: the last position
        {{0, 0}, {-1, -1}, {{0, 0}, {2, 5}}}, // the whole document
        {{0, 1}, {0, -1}, {{0, 1}, {0, 3}}},  // a column of -1: the end of that line
        {{1, 0}, {1, -1}, {{1, 0}, {1, 0}}},  // ... of an empty line
        {{0, 2}, {7, 1}, {{0, 2}, {2, 5}}},   // past the last line
        {{0, 2}, {0, 99}, {{0, 2}, {0, 3}}},  // past the end of the line
        {{2, 5}, {0, 1}, {{0, 1}, {2, 5}}},   // reversed ends are put in order
        {{0, -1}, {0, 1}, {{0, 1}, {0, 3}}},  // ... after the column of -1 is resolved
        {{9, 9}, {0, 0}, {{0, 0}, {2, 5}}},   // ... after clamping
        {{1, 0}, {1, 0}, {{1, 0}, {1, 0}}},   // an empty range stays empty
    };
    for (const auto& c : cases) {
        // Column -1 is resolved, then each end is clamped, then the two are ordered, as the
        // "after" cases show.
        const TEXTRANGE got = buffer.ResolveRange(c.start, c.end);
        EXPECT_EQ(got, c.out) << "(" << c.start.line << "," << c.start.col << ")-(" << c.end.line << ","
                              << c.end.col << ") gave (" << got.start.line << "," << got.start.col << ")-("
                              << got.end.line << "," << got.end.col << ")";
    }
    LineBuffer empty;
    // In an empty buffer every range resolves to {0,0}-{0,0}.
    EXPECT_EQ(empty.ResolveRange({3, 3}, {-1, -1}), (TEXTRANGE{{0, 0}, {0, 0}}));
}

TEST(LineBufferPositions, StepsForwardAndBack) {
    LineBuffer buffer;
    Fill(buffer, {"ab", "", "c"});
    std::vector<TEXTPOS> forward{{0, 0}};
    // A line's end column is a step of its own, and an empty line gives just one position.
    for (TEXTPOS p{0, 0}; buffer.NextPosition(p);)
        forward.push_back(p);
    EXPECT_EQ(forward, (std::vector<TEXTPOS>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}}));
    std::vector<TEXTPOS> back{{2, 1}};
    for (TEXTPOS p{2, 1}; buffer.PreviousPosition(p);)
        back.push_back(p);
    EXPECT_EQ(back, (std::vector<TEXTPOS>(forward.rbegin(), forward.rend())));
    TEXTPOS end{2, 1};
    // At the last position the step fails and leaves the position unchanged.
    EXPECT_FALSE(buffer.NextPosition(end));
    EXPECT_EQ(end, (TEXTPOS{2, 1}));
}

TEST(LineBufferPositions, OffsetsCountLineEndsByKind) {
    LineBuffer buffer;
    buffer.AppendLine("abc", kLineEndDos);
    buffer.AppendLine("de", kLineEndUnix);
    buffer.AppendLine("f", kLineEndNone);
    const struct {
        TEXTPOS start;
        int64_t count;
        int kind;
        TEXTPOS out;
    } cases[] = {
        {{0, 0}, 2, kLineEndNone, {0, 2}},  {{0, 0}, 5, kLineEndNone, {1, 0}}, // own "\r\n"
        {{0, 0}, 4, kLineEndUnix, {1, 0}},  {{0, 0}, 4, kLineEndNone, {1, 0}}, // inside "\r\n": crosses
        {{0, 0}, 7, kLineEndNone, {1, 2}},  {{0, 0}, 8, kLineEndNone, {2, 0}},
        {{0, 0}, 99, kLineEndDos, {2, 1}},  {{2, 1}, -2, kLineEndNone, {1, 2}},
        {{1, 0}, -1, kLineEndNone, {0, 3}}, {{1, 0}, -2, kLineEndNone, {0, 3}},
        {{1, 0}, -3, kLineEndNone, {0, 2}}, {{2, 0}, -99, kLineEndUnix, {0, 0}},
        {{1, 1}, 0, kLineEndNone, {1, 1}},
    };
    // With kLineEndNone each line's own terminator is counted: 2 for Dos, 1 for Unix, 0 for None.
    // From {0,0}, 5 passes "abc\r\n" to {1,0}, and 8 passes "de\n" as well to {2,0}; an offset
    // that lands inside "\r\n" goes on to the next line going forward and stops at the end of the
    // line going back.
    for (const auto& c : cases)
        EXPECT_EQ(buffer.OffsetPosition(c.start, c.count, c.kind), c.out)
            << c.start.line << "," << c.start.col << " by " << c.count << " kind " << c.kind;
    // Walking out and back by the counted length returns to the start.
    const int64_t length = buffer.RangeLength({0, 1}, {2, 1}, kLineEndNone);
    // "bc" (2) + "\r\n" (2) + "de" (2) + "\n" (1) + "f" (1) = 8.
    EXPECT_EQ(length, 8);
    EXPECT_EQ(buffer.OffsetPosition({0, 1}, length, kLineEndNone), (TEXTPOS{2, 1}));
    EXPECT_EQ(buffer.OffsetPosition({2, 1}, -length, kLineEndNone), (TEXTPOS{0, 1}));
}

TEST(LineBufferCopy, TerminatorsByKindAndRangeLengths) {
    LineBuffer buffer;
    buffer.AppendLine("one", kLineEndMac);
    buffer.AppendLine("two", kLineEndDos);
    buffer.AppendLine("three", kLineEndNone);
    const struct {
        TEXTPOS start, end;
        int kind;
        const char* text;
    } cases[] = {
        {{0, 1}, {1, 2}, kLineEndUnix, "ne\ntw"},
        {{0, 1}, {1, 2}, kLineEndBinary, "ne\rtw"},
        {{0, 0}, {-1, 0}, kLineEndNone, "one\rtwo\r\nthree"},
        {{0, 0}, {-1, 0}, kLineEndDos, "one\r\ntwo\r\nthree"},
        {{1, 1}, {0, 2}, kLineEndMac, "e\rt"},
        {{1, 0}, {1, -1}, kLineEndUnix, "two"},
        {{2, 5}, {2, 5}, kLineEndUnix, ""},
        {{1, 3}, {2, 0}, 7, "\r\n"},
    };
    // For each case the counted length matches the copied bytes, including reversed ranges, which
    // are ordered first.
    for (const auto& c : cases) {
        EXPECT_EQ(buffer.CopyRange(c.start, c.end, c.kind), c.text) << c.text;
        EXPECT_EQ(buffer.RangeLength(c.start, c.end, c.kind),
                  static_cast<int64_t>(std::string(c.text).size()));
    }
}

TEST(LineBufferCopy, CallersBufferIsNeverOverrun) {
    LineBuffer buffer;
    buffer.AppendLine(std::string("a\0b", 3), kLineEndDos);
    buffer.AppendLine("cd", kLineEndNone);
    char out[8];
    std::fill(std::begin(out), std::end(out), '#');
    // The result counts the 7 copied bytes; a NUL follows them in the eighth byte.
    EXPECT_EQ(buffer.CopyRange(out, sizeof out, {0, 0}, {-1, 0}, kLineEndNone), 7u);
    EXPECT_EQ(std::string(out, 8), std::string("a\0b\r\ncd\0", 8));

    std::fill(std::begin(out), std::end(out), '#');
    // With room for 5, the copy keeps 4 bytes, stopping inside "\r\n", ends with a NUL and leaves
    // the rest untouched.
    EXPECT_EQ(buffer.CopyRange(out, 5, {0, 0}, {-1, 0}, kLineEndNone), 4u);
    EXPECT_EQ(std::string(out, 8), std::string("a\0b\r\0###", 8));
    // With room for one byte only the NUL is written.
    EXPECT_EQ(buffer.CopyRange(out, 1, {0, 0}, {-1, 0}, kLineEndNone), 0u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(buffer.CopyRange(out, 0, {0, 0}, {-1, 0}, kLineEndNone), 0u);
}

TEST(LineBuffer, WordBreaksAndTokenBoundaries) {
    LineBuffer buffer;
    buffer.AppendLine("ab_c d\t\t(x1)", kLineEndDos);
    const struct {
        int col;
        bool wordBreak, boundary;
    } cases[] = {{0, false, true}, {1, false, false}, {2, false, false}, {4, true, true},
                 {5, false, true}, {6, true, true},   {7, true, false},  {8, true, true},
                 {9, false, true}, {10, false, true}, {11, true, true},  {12, true, true}};
    // In "ab_c d\t\t(x1)" the underscore and the digit do not break a word, while spaces, tabs,
    // brackets and the end do; token edges fall between kinds of character, such as 'x' and '1' at
    // 10, but not inside a run of the same kind, such as the second tab at 7.
    for (const auto& c : cases) {
        EXPECT_EQ(buffer.IsWordBreak(0, c.col), c.wordBreak) << c.col;
        EXPECT_EQ(buffer.IsTokenBoundary(0, c.col), c.boundary) << c.col;
    }
}

TEST(LineBuffer, FlagsAndEndStatesPerLine) {
    LineBuffer buffer;
    Fill(buffer, {"alpha", "beta", "gamma"});
    for (int line = 0; line < 3; ++line) {
        EXPECT_FALSE(buffer.IsBookmarked(line));
        EXPECT_FALSE(buffer.IsChanged(line));
    }
    LexState comment;
    comment.inBlockComment = 1;
    comment.commentIndex = 2;
    LexState tag;
    tag.tagIndexPlusOne = 1;
    tag.tagKeyword = "table";
    buffer.SetEndState(0, comment);
    buffer.SetEndState(1, tag);
    buffer.SetEndState(2, comment);
    buffer.SetBookmarked(0, true);
    EXPECT_EQ(buffer.EndState(0), comment);
    EXPECT_EQ(buffer.EndState(1), tag);
    EXPECT_EQ(&buffer.EndState(0), &buffer.EndState(2)); // one shared entry for equal states
    LexState otherTag = tag;
    otherTag.tagKeyword = "tr";
    EXPECT_NE(otherTag, tag);

    // The split line keeps its record; lines made by the edit start clear and empty.
    buffer.InsertText({0, 2}, "\n");
    EXPECT_TRUE(buffer.IsBookmarked(0));
    EXPECT_EQ(buffer.EndState(0), comment);
    EXPECT_FALSE(buffer.IsBookmarked(1));
    EXPECT_TRUE(buffer.EndState(1).IsEmpty());
    EXPECT_TRUE(buffer.IsChanged(0));
    EXPECT_TRUE(buffer.IsChanged(1));
    EXPECT_FALSE(buffer.IsChanged(2));
    EXPECT_EQ(buffer.EndState(2), tag);
    buffer.ClearChangedFlags();
    EXPECT_FALSE(buffer.IsChanged(0));
    buffer.SetBookmarked(0, false);
    EXPECT_FALSE(buffer.IsBookmarked(0));
}

TEST(LineBuffer, EndStatesNoLongerUsedMakeRoomForNewOnes) {
    // Every round sets a new distinct state while three stay in use; the 40 rounds fit in four
    // entries only if entries no longer used are taken again.
    LineBuffer buffer(4); // the empty state and three others
    Fill(buffer, {"a", "b", "c"});
    std::vector<LexState> expected(3);
    for (int round = 0; round < 40; ++round) {
        const int line = round % 3;
        expected[line].tagIndexPlusOne = 1;
        expected[line].tagKeyword = "tag" + std::to_string(round);
        buffer.SetEndState(line, expected[line]);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(buffer.EndState(i), expected[i]) << "round " << round << " line " << i;
        buffer.CheckInvariants();
    }
}

TEST(LineBuffer, AppendRefusesWhatItCannotHold) {
    LineBuffer buffer;
    EXPECT_EQ(buffer.AppendLine("", kLineEndNone), 0);
    // AppendLine returns the new line's index.
    EXPECT_EQ(buffer.AppendLine("x", kLineEndBinary), 1);
    // Binary given to AppendLine is stored as None.
    EXPECT_EQ(buffer.LineEndKind(1), kLineEndNone); // 3 is never a line's own kind
    const char byte = 'x';
    // A length over INT_MAX is refused with -1, and no line is added.
    EXPECT_EQ(buffer.AppendLine(&byte, size_t(INT_MAX) + 1, kLineEndUnix), -1);
    EXPECT_EQ(buffer.LineCount(), 2);
    // A line past the arena's slice size has storage of its own and reads back whole.
    const std::string big(300000, 'q');
    // Longer lines are stored and read back whole, and LongestLine follows them.
    EXPECT_EQ(buffer.AppendLine(big, kLineEndUnix), 2);
    EXPECT_EQ(buffer.LineText(2), big);
    EXPECT_EQ(buffer.LongestLine(), 300000);
    buffer.CheckInvariants();
}

} // namespace
} // namespace korv
