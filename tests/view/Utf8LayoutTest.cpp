// UTF-8 lines on the grid: the columns each character takes (wide characters two, combining
// marks none, an invalid byte a two-column hex cell), the caret's columns never inside a
// character, and the cells a line is laid out as.
#include "document/LineEnd.h"
#include "platform/Utf8.h"
#include "view/DisplayLineBuilder.h"
#include "view/TabLayout.h"
#include "view/WrapColumns.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace korv {
namespace {

// Cells as text: characters as UTF-8, "~" for a wide character's tail, "<XX>" for a hex cell,
// a cluster as its characters; the colour item as a digit after every change of item.
std::string Render(const DisplayLine& line) {
    std::string out;
    int item = -1;
    for (const DisplayCell& cell : line.cells) {
        if (cell.item != item) {
            item = cell.item;
            out += "[" + std::to_string(item) + "]";
        }
        switch (cell.kind) {
        case kCellWideTail:
            out += "~";
            break;
        case kCellHexByte: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(cell.ch));
            out += hex;
            break;
        }
        case kCellCluster:
            for (size_t i = cell.ch; i < line.clusters.size() && line.clusters[i] != 0; ++i)
                AppendUtf8(out, line.clusters[i]);
            break;
        default:
            AppendUtf8(out, cell.ch);
        }
    }
    return out;
}

constexpr TextEncoding U = TextEncoding::Utf8;

TEST(Utf8Layout, ColumnsOfCharacters) {
    // "é€日本🙂" then a tab: byte columns 0 2 5 8 11 15, display columns 0 1 2 4 6 8.
    const std::string text = "\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x99\x82\tx";
    const int bytes[] = {0, 2, 5, 8, 11, 15, 16, 17};
    const int display[] = {0, 1, 2, 4, 6, 8, 12, 13};
    for (size_t i = 0; i < std::size(bytes); ++i) {
        EXPECT_EQ(DisplayColumn(text, bytes[i], 4, U), display[i]) << "byte " << bytes[i];
        EXPECT_EQ(CharColumn(text, display[i], 4, U), bytes[i]) << "display " << display[i];
    }
    // Inside a character, a column answers the character's start; a display column on a wide
    // character's right half answers the character.
    EXPECT_EQ(DisplayColumn(text, 6, 4, U), 2);
    EXPECT_EQ(CharColumn(text, 3, 4, U), 5);
    EXPECT_EQ(CharColumn(text, 99, 4, U), static_cast<int>(text.size()));
    EXPECT_EQ(DisplayWidth(text, 4, TextEncoding::Cp1252), 17);

    // A combining mark takes no column and is never split from its letter; an invalid byte
    // takes two.
    const std::string marks = "e\xcc\x81x\xff"
                              "y";
    EXPECT_EQ(DisplayColumn(marks, 3, 4, U), 1);
    EXPECT_EQ(CharColumn(marks, 1, 4, U), 3);
    EXPECT_EQ(DisplayColumn(marks, 5, 4, U), 4);
    EXPECT_EQ(CharColumn(marks, 3, 4, U), 4);
    EXPECT_EQ(SpacesToNextTabStop(text, 15, 4, U), 4);
}

TEST(Utf8Layout, CellsOfALine) {
    DisplayLineInput input;
    input.text = "\xc3\xa9\xe6\x97\xa5"
                 "e\xcc\x81\xcc\x88\xff\x01\xc2\x85!";
    input.encoding = U;
    input.lineEndKind = kLineEndUnix;
    input.tabSize = 4;
    // Wide "日" and its tail, "e" with two marks as one cluster, the hex byte over two cells,
    // controls (C0 and C1) as the unprintable mark.
    EXPECT_EQ(Render(BuildDisplayLine(input, {})),
              "[0]\xc3\xa9\xe6\x97\xa5~e\xcc\x81\xcc\x88<FF>~\xc2\xbf\xc2\xbf!");

    // Colours and selection go by the byte columns of each character's start.
    const ColourRunList runs = {{2, 3}, {3, 5}, {10, 0}};
    input.runs = &runs;
    input.hasSelection = true;
    input.selection = {5, 10};
    EXPECT_EQ(Render(BuildDisplayLine(input, {})),
              "[3]\xc3\xa9[5]\xe6\x97\xa5~[1]e\xcc\x81\xcc\x88[0]<FF>~\xc2\xbf\xc2\xbf!");

    // A window from the right half of "日" on: the tail alone, then the rest.
    input.runs = nullptr;
    input.hasSelection = false;
    input.fromColumn = 2;
    input.toColumn = 5;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]~e\xcc\x81\xcc\x88<FF>");
}

TEST(Utf8Layout, MarksWithoutABaseAndAtTheWindowsEdges) {
    DisplayLineInput input;
    input.encoding = U;
    input.tabSize = 4;
    // A mark that starts the line takes a cell of its own on a dotted circle (U+25CC); the
    // columns agree with the cells.
    input.text = "\xcc\x81\xcc\x88x";
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]\xe2\x97\x8c\xcc\x81\xcc\x88x");
    EXPECT_EQ(DisplayColumn(input.text, 4, 4, U), 1);
    EXPECT_EQ(CharColumn(input.text, 1, 4, U), 4);
    EXPECT_EQ(CharColumn(input.text, 0, 4, U), 0);
    // After a tab the mark sits on the tab's last blank.
    input.text = "\t\xcc\x81";
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]    \xcc\x81");

    // A window (or a wrapped row) that ends right after a letter still takes the letter's marks;
    // the next one, starting there, does not show them again.
    input.text = "ab\xcc\x81\xcc\x88"
                 "c";
    input.fromColumn = 0;
    input.toColumn = 2;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]ab\xcc\x81\xcc\x88");
    input.fromColumn = 2;
    input.toColumn = INT_MAX;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]c");
    // A wide letter cut by the window's end keeps its marks too.
    input.text = "a\xe6\x97\xa5\xcc\x81";
    input.fromColumn = 0;
    input.toColumn = 2;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]a\xe6\x97\xa5\xcc\x81");
}

TEST(Utf8Layout, WideCharactersMoveWholeToTheNextRow) {
    // Four columns a row. "ab日" : 日 would straddle columns 3 and 4, so it moves to the next
    // row and leaves one empty cell: wrapped columns of 日 and "c" are 4 and 6, the width 7.
    const std::string cjk = "abc\xe6\x97\xa5"
                            "d\xe6\x97\xa5\xe6\x97\xa5"
                            "e";
    // display: a0 b1 c2 日3-4 d5 日6-7 日8-9 e10; rows of 4: "abc_" "日d_" "日日" "e"
    struct Case {
        int display;
        int wrapped;
    };
    const Case cases[] = {{0, 0}, {2, 2},  {3, 4},   {4, 5},   {5, 6},
                          {6, 8}, {8, 10}, {10, 12}, {11, 13}, {13, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(WrappedColumn(cjk, c.display, 4, U, 4), c.wrapped) << c.display;
        EXPECT_EQ(UnwrappedColumn(cjk, c.wrapped, 4, U, 4), c.display) << c.wrapped;
    }
    // The empty cells at the rows' ends stand for the character that moved on.
    EXPECT_EQ(UnwrappedColumn(cjk, 3, 4, U, 4), 3);
    EXPECT_EQ(UnwrappedColumn(cjk, 7, 4, U, 4), 6);

    // An invalid byte's hex cell is two cells wide and moves alike; nothing moves in
    // Windows-1252, in a line of narrow characters, or when a row has fewer than two columns.
    const std::string hex = "abc\xff";
    EXPECT_EQ(WrappedColumn(hex, 4, 4, U, 4), 5);
    EXPECT_EQ(WrappedColumn(cjk, 13, 4, TextEncoding::Cp1252, 4), 13);
    EXPECT_EQ(WrappedColumn("abcd\tefgh\xc3\xa9", 12, 4, U, 4), 12);
    EXPECT_EQ(WrappedColumn(cjk, 13, 4, U, 1), 13);
}

} // namespace
} // namespace korv
