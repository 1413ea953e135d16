/*
 * Checks that LineSplitter turns raw bytes into LineBuffer lines with the right text, line-end
 * kind and file type, however the bytes are cut into Feed calls. Each entry of Cases holds the
 * bytes, the file type expected and the lines as text and kind, and Lines reads a buffer back into
 * that same form so the two compare with ==. A splitter is used as a run of Feed calls followed by
 * Finish, and SplitIntoLines takes a whole block in one call and must give the same lines.
 */
#include "document/LineSplitter.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korv {
namespace {

struct Line {
    std::string text;
    int kind;
    bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(const LineBuffer& buffer) {
    std::vector<Line> lines;
    for (int i = 0; i < buffer.LineCount(); ++i)
        lines.push_back({std::string(buffer.LineText(i)), buffer.LineEndKind(i)});
    return lines;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    int fileType;
    std::vector<Line> lines;
};

const std::vector<SplitCase>& Cases() {
    // Each case ends on a line of kind 4, which after a final line end is an extra empty line;
    // "empty" alone gives no lines at all.
    static const std::vector<SplitCase> cases = {
        {"empty", "", 0, {}},
        {"no line end", "abc", 0, {{"abc", 4}}},
        {"unix with final end", "a\nb\n", 0, {{"a", 0}, {"b", 0}, {"", 4}}},
        {"dos", "a\r\nb", 1, {{"a", 1}, {"b", 4}}},
        {"mac", "a\rb\r", 2, {{"a", 2}, {"b", 2}, {"", 4}}},
        {"mixed", "a\r\nb\n", 3, {{"a", 1}, {"b", 0}, {"", 4}}},
        {"lone cr inside dos", "a\r\nb\rc\r\n", 3, {{"a", 1}, {"b", 2}, {"c", 1}, {"", 4}}},
        {"cr cr lf", "\r\r\n", 3, {{"", 2}, {"", 1}, {"", 4}}},
        {"lf cr", "\n\r", 3, {{"", 0}, {"", 2}, {"", 4}}},
        {"nul bytes",
         std::string("a\0b\n\0", 5),
         0,
         {{std::string("a\0b", 3), 0}, {std::string("\0", 1), 4}}},
        {"only line ends", "\n\n", 0, {{"", 0}, {"", 0}, {"", 4}}},
        // Runs of UNIX lines go in whole up to the first "\r"; what follows goes line by line.
        {"unix run then the others",
         "a\nbc\n\rd\ne\r\nf\n",
         3,
         {{"a", 0}, {"bc", 0}, {"", 2}, {"d", 0}, {"e", 1}, {"f", 0}, {"", 4}}},
        {"runs around a dos line, no final end",
         "ab\ncd\n\r\nef\n\ngh",
         3,
         {{"ab", 0}, {"cd", 0}, {"", 1}, {"ef", 0}, {"", 0}, {"gh", 4}}},
    };
    return cases;
}

// Every case, whole and fed in every two-piece cut and one byte at a time, splits the same way:
// line ends and lines that straddle pieces are joined up.
TEST(LineSplitterTest, SplitsAtEveryLineEndWhateverThePieces) {
    for (const SplitCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        LineBuffer whole;
        // SplitIntoLines returns the file type that a splitter reports through FileType.
        EXPECT_EQ(SplitIntoLines(whole, c.bytes.data(), c.bytes.size()), c.fileType);
        EXPECT_EQ(Lines(whole), c.lines);
        // Cuts at 0 and at the full size also feed an empty piece first or last.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            LineBuffer buffer;
            LineSplitter splitter(buffer);
            ASSERT_TRUE(splitter.Feed(c.bytes.data(), cut));
            ASSERT_TRUE(splitter.Feed(c.bytes.data() + cut, c.bytes.size() - cut));
            ASSERT_TRUE(splitter.Finish());
            EXPECT_EQ(splitter.FileType(), c.fileType) << "cut at " << cut;
            EXPECT_EQ(Lines(buffer), c.lines) << "cut at " << cut;
        }
        LineBuffer bytewise;
        LineSplitter splitter(bytewise);
        // One-byte feeds split every "\r\n" across two calls, so a '\r' at the end of one call is
        // only settled by the next byte or by Finish.
        for (char byte : c.bytes)
            ASSERT_TRUE(splitter.Feed(&byte, 1));
        ASSERT_TRUE(splitter.Finish());
        EXPECT_EQ(Lines(bytewise), c.lines);
    }
}

// Runs of lines fill small blocks exactly as lines added one at a time do.
TEST(LineSplitterTest, RunsOfLinesFillBlocksAsSingleLinesDo) {
    // 400 lines of 0 to 36 bytes each, some of them empty.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26)) + "\n";
    text += std::string(300, 'L') + "\n"; // longer than a block
    for (const size_t blockBytes : {size_t(16), size_t(64), size_t(1000)}) {
        SCOPED_TRACE(blockBytes);
        // A block size of 16 or 64 is smaller than many of the lines, so lines must spread over
        // blocks.
        LineBuffer one(LexStateTable::kCapacity, blockBytes);
        for (size_t at = 0; at < text.size();) {
            const size_t lf = text.find('\n', at);
            one.AppendLine(text.data() + at, lf - at, kLineEndUnix);
            at = lf + 1;
        }
        // This mirrors the empty, endless last line that the splitter gives after the text's final
        // "\n".
        one.AppendLine("", 0, kLineEndNone);
        LineBuffer runs(LexStateTable::kCapacity, blockBytes);
        // The same buffer is split into three times, so each split must replace what the one
        // before left.
        for (const size_t piece : {size_t(7), size_t(500), text.size()}) {
            LineSplitter splitter(runs);
            for (size_t at = 0; at < text.size(); at += piece)
                ASSERT_TRUE(splitter.Feed(text.data() + at, std::min(piece, text.size() - at)));
            ASSERT_TRUE(splitter.Finish());
            runs.CheckInvariants();
            EXPECT_EQ(Lines(runs), Lines(one)) << "pieces of " << piece;
            EXPECT_EQ(runs.LongestLine(), 300);
        }
        // The blocks take edits afterwards.
        runs.InsertText(TEXTPOS{200, 3}, "x\ny");
        runs.DeleteRange(TEXTPOS{10, 0}, TEXTPOS{300, 2});
        runs.CheckInvariants();
    }
}

TEST(LineSplitterTest, ClearsTheBufferFirst) {
    LineBuffer buffer;
    buffer.AppendLine("old", 0);
    // The old line is gone and only "new" remains, with no line end.
    EXPECT_EQ(SplitIntoLines(buffer, "new", 3), kLineEndUnix);
    EXPECT_EQ(Lines(buffer), (std::vector<Line>{{"new", 4}}));
}

} // namespace
} // namespace korv
