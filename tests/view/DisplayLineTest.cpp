// Tab layout and the cells a line is laid out as: marks, colour precedence, the line-end cell
// and the partial layouts that painting asks for.
#include "document/LineEnd.h"
#include "settings/Preferences.h"
#include "view/DisplayLineBuilder.h"
#include "view/TabLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace {

// Cells as text: each cell's byte, with the colour item as a digit after every change of item
// ("0a»  b" is "a", a tab mark and two spaces, "b", all in item 0). Marks show as themselves.
std::string Render(const DisplayLine& line) {
    std::string out;
    int item = -1;
    for (const DisplayCell& cell : line.cells) {
        if (cell.item != item) {
            item = cell.item;
            out += "[" + std::to_string(item) + "]";
        }
        switch (cell.ch) {
        case 187:
            out += "»";
            break;
        case 183:
            out += "·";
            break;
        case 182:
            out += "¶";
            break;
        case 164:
            out += "¤";
            break;
        case 191:
            out += "¿";
            break;
        default:
            out += static_cast<char>(cell.ch);
        }
    }
    return out;
}

TEST(TabLayout, ColumnsTable) {
    struct Case {
        std::string text;
        int tabSize;
        int col;
        int display;
    };
    const Case cases[] = {
        {"a\tb", 4, 0, 0}, {"a\tb", 4, 1, 1},   {"a\tb", 4, 2, 4},  {"a\tb", 4, -1, 5},
        {"\t\t", 4, 2, 8}, {"abcd\t", 4, 5, 8}, {"abc\t", 4, 4, 4}, {"\tx", 8, 1, 8},
        {"ab", 4, 5, 5},   {"", 4, -1, 0},      {"a\tb", 0, 2, 2}, // tab size 0 lays tabs as one column
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayColumn(c.text, c.col, c.tabSize, TextEncoding::Cp1252), c.display)
            << c.text << " col " << c.col;
}

TEST(TabLayout, CharColumnTable) {
    struct Case {
        std::string text;
        int display;
        int col;
    };
    // Tab size 4 throughout: "a", tab (columns 1-3), "b" at 4.
    const Case cases[] = {
        {"a\tb", 0, 0}, {"a\tb", 1, 1}, {"a\tb", 2, 1},  {"a\tb", 3, 1},
        {"a\tb", 4, 2}, {"a\tb", 5, 3}, {"a\tb", 99, 3}, {"", 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharColumn(c.text, c.display, 4, TextEncoding::Cp1252), c.col)
            << c.text << " display " << c.display;
    EXPECT_EQ(SpacesToNextTabStop("a\tb", 2, 4, TextEncoding::Cp1252), 4);
    EXPECT_EQ(SpacesToNextTabStop("ab", 2, 4, TextEncoding::Cp1252), 2);
    EXPECT_EQ(SpacesToNextTabStop("a\tb", 1, 4, TextEncoding::Cp1252), 3);
}

struct LineCase {
    const char* name;
    DisplayLineInput input;
    DisplayOptions options;
    std::string expected;
};

DisplayLineInput Line(std::string_view text, int kind = kLineEndDos, bool last = false) {
    DisplayLineInput input;
    input.text = text;
    input.lineEndKind = kind;
    input.lastLine = last;
    input.tabSize = 4;
    return input;
}

TEST(BuildDisplayLine, MarksAndLineEnds) {
    DisplayOptions always;
    always.alwaysDisplayTab = true;
    DisplayOptions spaces;
    spaces.alwaysDisplaySpace = true;
    DisplayOptions eol;
    eol.alwaysDisplayEOL = true;
    DisplayOptions eof;
    eof.alwaysDisplayEOF = true;
    DisplayOptions custom;
    custom.tabChar = '>';
    custom.unprintableChar = '?';

    auto invisible = [](DisplayLineInput input) {
        input.showInvisibles = true;
        return input;
    };
    const LineCase cases[] = {
        {"plain tab as spaces", Line("a\tb"), {}, "[0]a   b"},
        {"tab mark then spaces at column 2", invisible(Line("ab\tc")), {}, "[0]ab» c¶"},
        {"tab mark with AlwaysDisplayTab", Line("\tx"), always, "[0]»   x"},
        {"space mark", invisible(Line("a b")), {}, "[0]a·b¶"},
        {"AlwaysDisplaySpace alone", Line("a b"), spaces, "[0]a·b"},
        {"control byte",
         Line(std::string_view("a\x01"
                               "b",
                               3)),
         {},
         "[0]a¿b"},
        {"undefined code-page byte", Line("a\x81"), {}, "[0]a¿"},
        {"own marks", invisible(Line("\t\x02")), custom, "[0]>   ?¶"},
        {"UNIX end", invisible(Line("x", kLineEndUnix)), {}, "[0]x¶"},
        {"Mac end", invisible(Line("x", kLineEndMac)), {}, "[0]x¶"},
        {"no terminator shows nothing", invisible(Line("x", kLineEndNone)), {}, "[0]x"},
        {"AlwaysDisplayEOL on a middle line", Line("x"), eol, "[0]x¶"},
        {"AlwaysDisplayEOL leaves the last line", Line("x", kLineEndNone, true), eol, "[0]x"},
        {"AlwaysDisplayEOF on the last line", Line("x", kLineEndNone, true), eof, "[0]x¤"},
        {"AlwaysDisplayEOF leaves middle lines", Line("x"), eof, "[0]x"},
        {"invisibles on the last line", invisible(Line("x", kLineEndUnix, true)), {}, "[0]x¤"},
        {"empty line", invisible(Line("")), {}, "[0]¶"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(Render(BuildDisplayLine(c.input, c.options)), c.expected) << c.name;
}

TEST(BuildDisplayLine, ColourPrecedence) {
    const ColourRunList runs = {{2, 2}, {3, 5}, {1, 0}}; // "in" keyword, "t x" strings, "y" normal
    const std::string text = "int xy";
    const ColumnSpan found[] = {{1, 3}};
    const ColumnSpan highlights[] = {{0, 6}};

    DisplayLineInput input = Line(text);
    input.runs = &runs;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[2]in[5]t x[0]y");

    input.highlights = highlights;
    input.found = found;
    input.hasSelection = true;
    input.selection = {2, 4};
    // Selection wins over found text, found text over highlight, highlight over the runs.
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[21]i[22]n[1]t [21]xy");

    DisplayOptions noFind;
    noFind.highlightFindText = false;
    // The option is applied by the view, which then passes no found spans; the builder colours
    // whatever it is given.
    input.found = {};
    EXPECT_EQ(Render(BuildDisplayLine(input, noFind)), "[21]in[1]t [21]xy");
}

TEST(BuildDisplayLine, RunsShortOfTheLineLeaveNormalText) {
    const ColourRunList runs = {{1, 3}};
    DisplayLineInput input = Line("abc");
    input.runs = &runs;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[3]a[0]bc");
}

TEST(BuildDisplayLine, TabTakesTheColourOfItsCharacter) {
    DisplayLineInput input = Line("a\tb");
    input.showInvisibles = true;
    input.hasSelection = true;
    input.selection = {1, 2};
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]a[1]»  [0]b¶");
}

TEST(BuildDisplayLine, SelectedLineEnd) {
    // Marks off: a selected line end is one selected space; with marks on, the mark itself.
    DisplayLineInput input = Line("ab");
    input.hasSelection = true;
    input.selection = {1, INT_MAX};
    input.selectionContinues = true;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]a[1]b ");
    input.showInvisibles = true;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]a[1]b¶");
    // The selection ending on this line leaves the line end unselected.
    input.selectionContinues = false;
    input.selection = {1, 2};
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]a[1]b[0]¶");
    // An empty selected line still shows its selected line end.
    DisplayLineInput empty = Line("");
    empty.hasSelection = true;
    empty.selection = {0, INT_MAX};
    empty.selectionContinues = true;
    EXPECT_EQ(Render(BuildDisplayLine(empty, {})), "[1] ");
}

TEST(BuildDisplayLine, WindowOfColumns) {
    // Display columns: a=0, tab 1-3, b=4, c=5, line end 6.
    DisplayLineInput input = Line("a\tbc");
    input.showInvisibles = true;
    input.fromColumn = 2;
    input.toColumn = 5;
    DisplayLine line = BuildDisplayLine(input, {});
    EXPECT_EQ(line.firstColumn, 2);
    EXPECT_EQ(Render(line), "[0]  b"); // the mark sits in column 1, outside the window
    input.fromColumn = 5;
    input.toColumn = INT_MAX;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "[0]c¶");
    input.fromColumn = 7;
    EXPECT_EQ(Render(BuildDisplayLine(input, {})), "");
}

// The display options start from the preferences' defaults and take the user's marks, except a
// mark that is no character (0), which keeps the default's.
TEST(DisplayOptions, DefaultsAreThePreferencesDefaults) {
    const PreferenceValues defaults;
    const DisplayOptions options;
    EXPECT_EQ(options.tabChar, defaults.tabChar);
    EXPECT_EQ(options.spaceChar, defaults.spaceChar);
    EXPECT_EQ(options.returnChar, defaults.returnChar);
    EXPECT_EQ(options.lfChar, defaults.lfChar);
    EXPECT_EQ(options.crlfChar, defaults.crlfChar);
    EXPECT_EQ(options.eofChar, defaults.eofChar);
    EXPECT_EQ(options.unprintableChar, defaults.unprintableChar);
    EXPECT_EQ(options.alwaysDisplayTab, defaults.alwaysDisplayTab);
    EXPECT_EQ(options.alwaysDisplayEOL, defaults.alwaysDisplayEol);
    EXPECT_EQ(options.highlightFindText, defaults.highlightFindText);

    CPreferences prefs;
    prefs.EditValues().tabChar = '>';
    prefs.EditValues().eofChar = 0;
    prefs.EditValues().alwaysDisplayEof = !defaults.alwaysDisplayEof;
    prefs.EditValues().highlightFindText = !defaults.highlightFindText;
    const DisplayOptions chosen = DisplayOptions::FromPreferences(prefs);
    EXPECT_EQ(chosen.tabChar, '>');
    EXPECT_EQ(chosen.eofChar, defaults.eofChar);
    EXPECT_EQ(chosen.alwaysDisplayEOF, !defaults.alwaysDisplayEof);
    EXPECT_EQ(chosen.highlightFindText, !defaults.highlightFindText);
}

} // namespace
} // namespace korv
