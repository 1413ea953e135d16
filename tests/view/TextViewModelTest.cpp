// The view model on real documents: layout through the view (selection, found text, highlight,
// colours from the engine), metrics, the wrap map under edits, the viewport, mouse selection,
// views kept in step, what is repainted after a change, and the check for changes on disk.
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "document/LineEnd.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "support/LanguageFromText.h"
#include "view/CTextView.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace korv {
namespace {

// Records what the view asks its widget to do.
class RecordingHost : public TextViewHost {
public:
    void InvalidateRows(int first, int last) override { rows.push_back({first, last}); }
    void InvalidateAll() override { ++all; }
    void ScrollChanged() override { ++scrolls; }
    void CaretChanged() override { ++carets; }
    void PreferencesChanged() override { ++preferences; }
    void Reset() { *this = RecordingHost(); }

    std::vector<std::pair<int, int>> rows;
    int all = 0;
    int scrolls = 0;
    int carets = 0;
    int preferences = 0;
};

void Fill(CTextDoc& doc, const std::vector<std::string>& lines, int kind = kLineEndDos) {
    for (size_t i = 0; i < lines.size(); ++i)
        doc.Buffer().AppendLine(lines[i], i + 1 < lines.size() ? kind : kLineEndNone);
}

std::string Chars(const DisplayLine& line) {
    std::string out;
    for (const DisplayCell& cell : line.cells)
        out += static_cast<char>(cell.ch);
    return out;
}

std::string Items(const DisplayLine& line) {
    std::string out;
    for (const DisplayCell& cell : line.cells)
        out += static_cast<char>(cell.item < 10 ? '0' + cell.item : 'a' + cell.item - 10);
    return out;
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc.SetTabSize(4);
        m_doc.SetEnvironment({&m_prefs, nullptr, nullptr});
    }
    CPreferences m_prefs;
    CTextDoc m_doc;
};

TEST_F(ViewTest, StatusTextGroupsDigits) {
    std::vector<std::string> lines(1234, "x");
    lines[9] = "abc\tx";
    Fill(m_doc, lines);
    CTextView view(m_doc, &m_prefs);
    view.SetCursor({9, 4}); // after the tab, at display column 4
    EXPECT_EQ(view.StatusText(), "Ln 10/1,234, Col 5");
    EXPECT_STREQ(view.ModeText(), "INS");
    view.ToggleInsertMode();
    EXPECT_STREQ(view.ModeText(), "OVR");
}

TEST_F(ViewTest, SelectionAcrossLinesAndPrinting) {
    Fill(m_doc, {"abc", "de", "fgh"});
    CTextView view(m_doc, &m_prefs);
    view.SetSelection({2, 1}, {0, 1});                  // anchor after the cursor: the same normalised range
    EXPECT_EQ(Items(view.BuildDisplayLine(0)), "0111"); // "bc" and the selected line end
    EXPECT_EQ(Chars(view.BuildDisplayLine(0)), "abc ");
    EXPECT_EQ(Items(view.BuildDisplayLine(1)), "111");
    EXPECT_EQ(Items(view.BuildDisplayLine(2)), "100");
    EXPECT_EQ(Items(view.BuildDisplayLine(0, true)), "000");
    EXPECT_EQ(Chars(view.BuildDisplayLine(0, true)), "abc");
}

TEST_F(ViewTest, FoundTextAndHighlights) {
    Fill(m_doc, {"one two three", "four five"});
    CTextView view(m_doc, &m_prefs);
    view.SetFoundRanges({{{1, 5}, {1, 9}}, {{0, 4}, {0, 7}}, {{0, 12}, {1, 2}}});
    view.SetHighlight(0, {{0, 0}, {0, 3}});
    view.SetHighlight(1, {{1, 0}, {1, 4}});
    // Items as digits, 21 "Highlight" as l and 22 "Found text" as m.
    EXPECT_EQ(Items(view.BuildDisplayLine(0)), "lll0mmm00000m");
    EXPECT_EQ(Items(view.BuildDisplayLine(1)), "mmll0mmmm");
    view.SetCursor({0, 0});
    view.SetCursor({0, 5}, true); // the selection wins
    EXPECT_EQ(Items(view.BuildDisplayLine(0)), "11111mm00000m");
    EXPECT_EQ(Items(view.BuildDisplayLine(0, true)), "0000000000000");

    // With found-text colouring off, found text keeps its colour.
    m_prefs.EditValues().highlightFindText = false;
    m_doc.UpdateAllViews(kHintPreferences);
    view.SetCursor({0, 0});
    EXPECT_EQ(Items(view.BuildDisplayLine(0)), "lll0000000000");
}

TEST_F(ViewTest, ColoursComeFromTheLanguage) {
    const test::LanguageFromText language("[T]\nkeyword int\ncomment /* */\n");
    ASSERT_TRUE(language.Ok());
    m_doc.SetLanguage(language.Get());
    Fill(m_doc, {"int /* x", "y */ int"});
    CTextView view(m_doc, &m_prefs);
    EXPECT_EQ(Items(view.BuildDisplayLine(0)), "22203333");
    EXPECT_EQ(Items(view.BuildDisplayLine(1)), "33330222");
}

TEST_F(ViewTest, MarginAndVisibleColumns) {
    Fill(m_doc, {"x"});
    CTextView view(m_doc, &m_prefs);
    view.SetCharMetrics(8, 16);
    view.SetClientSize(800, 600);
    view.SetSelMargin(false);
    EXPECT_EQ(view.MarginWidth(), 0);
    EXPECT_EQ(view.VisibleColumns(), 98);
    view.SetSelMargin(true);
    EXPECT_EQ(view.MarginWidth(), 19);
    view.SetLineNumbers(true);
    EXPECT_EQ(view.MarginWidth(), 19 + 48);
    EXPECT_EQ(view.VisibleColumns(), (800 - 67) / 8 - 2);
    EXPECT_EQ(view.RowsShown(), 37);
}

TEST_F(ViewTest, WrapRowsOfLines) {
    // Visible columns 10: client width = (10 + 2) cells, no margin.
    Fill(m_doc, {"", std::string(10, 'a'), std::string(11, 'b'), "\t\t\tx", std::string(25, 'c')});
    m_prefs.EditValues().lineWrap = true;
    m_prefs.EditValues().selMargin = false;
    CTextView view(m_doc, &m_prefs);
    view.SetCharMetrics(10, 20);
    view.SetClientSize(120, 200);
    ASSERT_EQ(view.VisibleColumns(), 10);
    const int rows[] = {1, 1, 2, 2, 3};
    int first = 0;
    for (int line = 0; line < 5; ++line) {
        EXPECT_EQ(view.RowsOfLine(line), rows[line]) << line;
        EXPECT_EQ(view.RowOfLine(line), first) << line;
        for (int sub = 0; sub < rows[line]; ++sub) {
            int gotSub = -1;
            EXPECT_EQ(view.LineOfRow(first + sub, &gotSub), line);
            EXPECT_EQ(gotSub, sub);
        }
        first += rows[line];
    }
    EXPECT_EQ(view.RowCount(), 9);

    // The cursor at display column 12 of line 4 is on its second row, column 2.
    EXPECT_EQ(view.PositionToRowColumn({4, 12}).row, 7);
    EXPECT_EQ(view.PositionToRowColumn({4, 12}).column, 2);
    EXPECT_EQ(view.RowColumnToPosition(7, 2), (TEXTPOS{4, 12}));
    // The row of a wrapped line shows its own cells; the last row also the rest.
    DisplayRow row;
    view.BuildDisplayRow(7, row);
    EXPECT_EQ(row.originColumn, 10);
    EXPECT_EQ(Chars(row.cells), std::string(10, 'c'));
    view.BuildDisplayRow(8, row);
    EXPECT_EQ(Chars(row.cells), std::string(5, 'c'));

    // Fewer than one visible column: one row per line.
    view.SetClientSize(20, 200);
    EXPECT_EQ(view.RowCount(), 5);
    // Wrap off: a row is a line.
    view.SetClientSize(120, 200);
    view.SetLineWrap(false);
    EXPECT_EQ(view.RowCount(), 5);
    EXPECT_EQ(view.RowOfLine(4), 4);
}

TEST_F(ViewTest, DoubleClickSelectsWholeCharactersByTheWordRule) {
    // Letters and digits of every script make words; "€" and "∑" are punctuation of their own,
    // selected whole.
    Fill(m_doc, {"prix 10\xe2\x82\xac na\xc3\xafve \xe2\x88\x91x"});
    m_doc.SetEncoding(TextEncoding::Utf8);
    CTextView view(m_doc, &m_prefs);
    const struct {
        int col;
        TEXTRANGE word;
    } cases[] = {{5, {{0, 5}, {0, 7}}},    {7, {{0, 7}, {0, 10}}},   {8, {{0, 7}, {0, 10}}},
                 {14, {{0, 11}, {0, 17}}}, {18, {{0, 18}, {0, 21}}}, {21, {{0, 21}, {0, 22}}}};
    for (const auto& c : cases) {
        view.SelectWordAt(TEXTPOS{0, c.col});
        EXPECT_EQ(view.Selection(), c.word) << c.col;
    }
    // In Windows-1252, 0xE9 is "é", a letter; 0x80 is "€".
    CTextDoc cp1252;
    cp1252.SetEnvironment({&m_prefs, nullptr, nullptr});
    Fill(cp1252, {"caf\xe9\x80s"});
    cp1252.SetEncoding(TextEncoding::Cp1252);
    CTextView other(cp1252, &m_prefs);
    other.SelectWordAt(TEXTPOS{0, 1});
    EXPECT_EQ(other.Selection(), (TEXTRANGE{{0, 0}, {0, 4}}));
}

TEST_F(ViewTest, WrappedRowsNeverSplitAWideCharacter) {
    // Four visible columns; "日" would take the last column of the first row and the first of
    // the second, so it starts the second row, and the rows, the caret and clicks agree.
    Fill(m_doc, {"abc\xe6\x97\xa5"
                 "d\xe6\x97\xa5\xe6\x97\xa5"
                 "e",
                 "xy"});
    m_doc.SetEncoding(TextEncoding::Utf8);
    m_prefs.EditValues().lineWrap = true;
    m_prefs.EditValues().selMargin = false;
    CTextView view(m_doc, &m_prefs);
    view.SetCharMetrics(10, 20);
    view.SetClientSize(60, 200);
    ASSERT_EQ(view.VisibleColumns(), 4);
    EXPECT_EQ(view.RowsOfLine(0), 4);
    EXPECT_EQ(view.RowOfLine(1), 4);
    const auto kinds = [&](int row) {
        DisplayRow shown;
        view.BuildDisplayRow(row, shown);
        std::string out = std::to_string(shown.originColumn) + ":";
        for (const DisplayCell& cell : shown.cells.cells)
            out += cell.kind == kCellWideTail ? '~' : cell.ch < 128 ? static_cast<char>(cell.ch) : 'W';
        return out;
    };
    EXPECT_EQ(kinds(0), "0:abc");
    EXPECT_EQ(kinds(1), "3:W~d");
    EXPECT_EQ(kinds(2), "6:W~W~");
    EXPECT_EQ(kinds(3), "10:e");
    // Byte columns: "日" 3, "d" 6, the other two 7 and 10, "e" 13, the end 14.
    const struct {
        int col, row, column;
    } positions[] = {{3, 1, 0}, {6, 1, 2}, {7, 2, 0}, {10, 2, 2}, {13, 3, 0}, {14, 3, 1}};
    for (const auto& p : positions) {
        EXPECT_EQ(view.PositionToRowColumn({0, p.col}).row, p.row) << p.col;
        EXPECT_EQ(view.PositionToRowColumn({0, p.col}).column, p.column) << p.col;
        EXPECT_EQ(view.RowColumnToPosition(p.row, p.column), (TEXTPOS{0, p.col})) << p.col;
    }
    // A click on a row's empty last cell lands before the character that moved on.
    EXPECT_EQ(view.RowColumnToPosition(0, 3), (TEXTPOS{0, 3}));
    EXPECT_EQ(view.RowColumnToPosition(1, 3), (TEXTPOS{0, 7}));
    EXPECT_EQ(view.RowColumnToPosition(3, 9), (TEXTPOS{0, 14}));
}

TEST_F(ViewTest, WrapMapFollowsEditsLikeAFreshBuild) {
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back(std::string(random() % 40, 'x') + (random() % 3 ? "" : "\t") +
                        std::string(random() % 9, 'y'));
    Fill(m_doc, lines);
    m_prefs.EditValues().lineWrap = true;
    m_prefs.EditValues().selMargin = false;
    CTextView view(m_doc, &m_prefs);
    view.SetCharMetrics(10, 20);
    view.SetClientSize(140, 200); // 12 visible columns
    const std::string longPiece(30, 'z');
    const char* pieces[] = {"abc", "\t", "a\r\nb", "\n\n", longPiece.c_str()};
    for (int step = 0; step < 200; ++step) {
        const int line = static_cast<int>(random() % m_doc.Buffer().LineCount());
        if (random() % 3 == 0) {
            const int to = std::min(m_doc.Buffer().LineCount() - 1, line + static_cast<int>(random() % 3));
            m_doc.DeleteText({line, static_cast<int>(random() % 5)}, {to, static_cast<int>(random() % 5)});
        } else {
            m_doc.InsertText({line, static_cast<int>(random() % 10)}, pieces[random() % 5]);
        }
    }
    CTextView fresh(m_doc, &m_prefs);
    fresh.SetCharMetrics(10, 20);
    fresh.SetClientSize(140, 200);
    ASSERT_EQ(view.RowCount(), fresh.RowCount());
    for (int line = 0; line < m_doc.Buffer().LineCount(); ++line)
        ASSERT_EQ(view.RowOfLine(line), fresh.RowOfLine(line)) << line;
}

TEST_F(ViewTest, ViewportFollowsTheCursor) {
    std::vector<std::string> lines(100, std::string(50, 'x'));
    Fill(m_doc, lines);
    CTextView view(m_doc, &m_prefs);
    RecordingHost host;
    view.SetHost(&host);
    view.SetCharMetrics(10, 20);
    view.SetClientSize(19 + 220, 200); // 10 rows, 20 visible columns
    EXPECT_EQ(view.RowsShown(), 10);
    EXPECT_EQ(view.VisibleColumns(), 20);
    EXPECT_EQ(view.MaxFirstRow(), 90);

    view.SetCursor({50, 30});
    EXPECT_FALSE(view.IsCursorVisible());
    host.Reset();
    view.EnsureCursorVisible();
    EXPECT_TRUE(view.IsCursorVisible());
    EXPECT_EQ(view.FirstRow(), 41);
    EXPECT_EQ(view.FirstColumn(), 11);
    EXPECT_EQ(host.scrolls, 1);
    view.SetCursor({45, 30});
    host.Reset();
    view.EnsureCursorVisible(); // already in view: nothing moves
    EXPECT_EQ(host.scrolls, 0);

    view.ScrollToRow(1000);
    EXPECT_EQ(view.FirstRow(), 90);
    view.ScrollRows(-95);
    EXPECT_EQ(view.FirstRow(), 0);
    view.ScrollToColumn(-3);
    EXPECT_EQ(view.FirstColumn(), 0);

    // Pixels and positions: the caret's cell and back.
    view.ScrollToRow(10);
    int x = 0;
    int y = 0;
    view.PositionToPoint({12, 3}, &x, &y);
    EXPECT_EQ(x, 19 + 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(view.PositionAtPoint(x + 4, y + 5), (TEXTPOS{12, 3}));
    EXPECT_EQ(view.PositionAtPoint(x + 6, y + 5), (TEXTPOS{12, 4})); // right half: after it
    EXPECT_EQ(view.PositionAtPoint(5, y), (TEXTPOS{12, 0}));         // the margin
    EXPECT_EQ(view.PositionAtPoint(x, 5000), (TEXTPOS{99, 3}));      // below the last row
}

TEST_F(ViewTest, MouseSelection) {
    Fill(m_doc, {"alpha beta_2  gamma;", "second", "third"});
    CTextView view(m_doc, &m_prefs);
    view.SetCharMetrics(10, 20);
    view.SetClientSize(19 + 500, 200);
    const auto at = [](int col) { return 19 + col * 10 + 2; };

    EXPECT_FALSE(view.ClickAt(at(2), 5, false));
    EXPECT_EQ(view.Cursor(), (TEXTPOS{0, 2}));
    EXPECT_FALSE(view.HasSelection());
    view.ClickAt(at(1), 25, true); // Shift+click extends
    EXPECT_EQ(view.Selection(), (TEXTRANGE{{0, 2}, {1, 1}}));
    view.DragTo(at(4), 45);
    EXPECT_EQ(view.Anchor(), (TEXTPOS{0, 2}));
    EXPECT_EQ(view.Cursor(), (TEXTPOS{2, 4}));

    struct Case {
        int col;
        TEXTRANGE word;
    };
    const Case words[] = {
        {1, {{0, 0}, {0, 5}}},    // alpha
        {8, {{0, 6}, {0, 12}}},   // beta_2: "_" and digits belong to the word
        {12, {{0, 12}, {0, 14}}}, // the run of blanks
        {19, {{0, 19}, {0, 20}}}, // one punctuation character
        {40, {{0, 19}, {0, 20}}}, // past the end: the last character
    };
    for (const Case& c : words) {
        view.SelectWordAt(TEXTPOS{0, c.col});
        EXPECT_EQ(view.Selection(), c.word) << c.col;
    }

    // The margin selects whole lines, and dragging there goes by lines.
    EXPECT_TRUE(view.ClickAt(5, 25, false));
    EXPECT_EQ(view.Selection(), (TEXTRANGE{{1, 0}, {2, 0}}));
    view.DragTo(5, 45);
    EXPECT_EQ(view.Selection(), (TEXTRANGE{{1, 0}, {2, 5}}));
    view.DragTo(5, 5);
    EXPECT_EQ(view.Anchor(), (TEXTPOS{2, 0}));
    EXPECT_EQ(view.Cursor(), (TEXTPOS{0, 0}));
}

TEST_F(ViewTest, OtherViewsFollowEdits) {
    Fill(m_doc, {"0123456789", "abcdefghij", "klmnopqrst"});
    CTextView a(m_doc, &m_prefs);
    CTextView b(m_doc, &m_prefs);
    RecordingHost hostB;
    b.SetHost(&hostB);
    b.SetSelection({1, 2}, {1, 8});

    m_doc.InsertText({1, 5}, "XY"); // inside b's selection: the end moves
    EXPECT_EQ(b.Anchor(), (TEXTPOS{1, 2}));
    EXPECT_EQ(b.Cursor(), (TEXTPOS{1, 10}));
    EXPECT_EQ(m_doc.Buffer().LineText(1), "abcdeXYfghij");

    m_doc.InsertText({0, 3}, "\r\nnew\r\n"); // two more lines above
    EXPECT_EQ(b.Anchor(), (TEXTPOS{3, 2}));
    EXPECT_EQ(b.Cursor(), (TEXTPOS{3, 10}));

    m_doc.DeleteText({3, 0}, {3, 4}); // "abcd" goes: the anchor falls into the gap
    EXPECT_EQ(b.Anchor(), (TEXTPOS{3, 0}));
    EXPECT_EQ(b.Cursor(), (TEXTPOS{3, 6}));

    m_doc.DeleteText({0, 1}, {2, 0}); // lines joined above
    EXPECT_EQ(b.Cursor(), (TEXTPOS{1, 6}));
    EXPECT_EQ(m_doc.Buffer().LineText(1), "eXYfghij");

    m_doc.DeleteText({0, 2}, {1, 3}); // the cursor's line joined to the line above
    EXPECT_EQ(b.Cursor(), (TEXTPOS{0, 5}));
    EXPECT_EQ(m_doc.Buffer().LineText(0), "03fghij");
    EXPECT_FALSE(hostB.rows.empty());

    // The view the edit was made for places its own caret: it is only kept inside the text.
    a.SetCursor({1, 9});
    ChangeRecord change;
    change.start = {0, 0};
    change.range = {{0, 0}, {0, 0}};
    change.targetView = &a;
    m_doc.Buffer().DeleteRange({0, 0}, {1, 0});
    m_doc.UpdateAllViews(kHintTextChanged, change);
    EXPECT_EQ(a.Cursor(), (TEXTPOS{0, 10})); // clamped to the end of the only line, not moved
}

TEST_F(ViewTest, FoundRangesMoveWithTheText) {
    // "Mark all" of "ab" on three lines; each edit is made on a fresh copy.
    const std::vector<TEXTRANGE> marked = {
        {{0, 2}, {0, 4}}, {{0, 7}, {0, 9}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}};
    const struct {
        const char* what;
        TEXTPOS start, end; // a deletion when end is after start
        const char* text;   // else an insertion of this text at start
        std::vector<TEXTRANGE> want;
    } cases[] = {
        {"insert before on the line",
         {0, 0},
         {0, 0},
         "XY",
         {{{0, 4}, {0, 6}}, {{0, 9}, {0, 11}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}}},
        {"insert at a range's start",
         {0, 7},
         {0, 7},
         "Z",
         {{{0, 2}, {0, 4}}, {{0, 8}, {0, 10}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}}},
        {"insert inside a range",
         {0, 3},
         {0, 3},
         "Z",
         {{{0, 8}, {0, 10}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}}},
        {"insert at a range's end",
         {0, 4},
         {0, 4},
         "Z",
         {{{0, 2}, {0, 4}}, {{0, 8}, {0, 10}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}}},
        {"insert lines",
         {0, 5},
         {0, 5},
         "1\r\n2\r\n3",
         {{{0, 2}, {0, 4}}, {{2, 3}, {2, 5}}, {{3, 0}, {3, 2}}, {{4, 3}, {4, 5}}}},
        {"delete before on the line",
         {0, 0},
         {0, 2},
         "",
         {{{0, 0}, {0, 2}}, {{0, 5}, {0, 7}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}}},
        {"delete into a range", {0, 1}, {0, 3}, "", {{{0, 5}, {0, 7}}, {{1, 0}, {1, 2}}, {{2, 3}, {2, 5}}}},
        {"delete a line end",
         {0, 9},
         {1, 0},
         "",
         {{{0, 2}, {0, 4}}, {{0, 7}, {0, 9}}, {{0, 9}, {0, 11}}, {{1, 3}, {1, 5}}}},
        {"delete across lines", {0, 8}, {2, 1}, "", {{{0, 2}, {0, 4}}, {{0, 10}, {0, 12}}}},
        {"delete after all", {2, 5}, {2, 6}, "", marked},
    };
    for (const auto& c : cases) {
        CTextDoc doc;
        doc.SetEnvironment({&m_prefs, nullptr, nullptr});
        Fill(doc, {"x ab y ab z", "ab", "cd ab q"});
        CTextView view(doc, &m_prefs);
        view.SetFoundRanges(marked);
        if (c.start < c.end)
            doc.DeleteText(c.start, c.end);
        else
            doc.InsertText(c.start, c.text);
        EXPECT_EQ(view.FoundRanges(), c.want) << c.what;
        // Every range still marks "ab".
        for (const TEXTRANGE& r : view.FoundRanges())
            EXPECT_EQ(doc.Buffer().CopyRange(r.start, r.end, kLineEndNone), "ab") << c.what;
    }
}

TEST_F(ViewTest, RepaintsOnlyWhatChanged) {
    const test::LanguageFromText language("[T]\nkeyword int\ncomment /* */\n");
    ASSERT_TRUE(language.Ok());
    m_doc.SetLanguage(language.Get());
    std::vector<std::string> lines(40, "int x;");
    Fill(m_doc, lines);
    CTextView view(m_doc, &m_prefs);
    RecordingHost host;
    view.SetHost(&host);
    view.SetCharMetrics(10, 20);
    view.SetClientSize(600, 400);
    for (int line = 0; line < 20; ++line)
        view.BuildDisplayLine(line); // painted once: their states are known

    host.Reset();
    m_doc.InsertText({5, 0}, "y");
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0], (std::pair<int, int>{5, 5}));
    EXPECT_EQ(host.all, 0);

    host.Reset();
    m_doc.InsertText({6, 0}, "/*"); // opens a comment: the lines below change colour
    ASSERT_FALSE(host.rows.empty());
    EXPECT_EQ(host.rows[0], (std::pair<int, int>{6, INT_MAX}));

    host.Reset();
    m_doc.InsertText({8, 0}, "\r\n"); // lines move
    ASSERT_FALSE(host.rows.empty());
    EXPECT_EQ(host.rows[0], (std::pair<int, int>{8, INT_MAX}));
    EXPECT_GE(host.scrolls, 1);

    host.Reset();
    m_doc.RecolourAll();
    EXPECT_EQ(host.all, 1);
}

TEST_F(ViewTest, ViewsOfOneDocumentShareItsColouring) {
    const test::LanguageFromText language("[T]\nkeyword int\ncomment /* */\n");
    ASSERT_TRUE(language.Ok());
    m_doc.SetLanguage(language.Get());
    Fill(m_doc, {"int", "int"});
    CTextView view(m_doc, &m_prefs);
    EXPECT_EQ(Items(view.BuildDisplayLine(1)), "222");
    {
        CTextView passing(m_doc, &m_prefs); // a second window, closed again
        EXPECT_EQ(Items(passing.BuildDisplayLine(1)), "222");
    }
    m_doc.InsertText({0, 0}, "/*");
    EXPECT_EQ(Items(view.BuildDisplayLine(1)), "333");
    EXPECT_EQ(&view.Engine(), &m_doc.Colouring());
}

TEST_F(ViewTest, ReloadKeepsPositionsInside) {
    Fill(m_doc, {"aaaa", "bbbb", "cccc"});
    CTextView view(m_doc, &m_prefs);
    view.SetSelection({0, 1}, {2, 3});
    m_doc.Buffer().Clear();
    m_doc.Buffer().AppendLine("z", kLineEndNone);
    m_doc.UpdateAllViews(kHintReloaded);
    EXPECT_EQ(view.Anchor(), (TEXTPOS{0, 1}));
    EXPECT_EQ(view.Cursor(), (TEXTPOS{0, 1}));
    EXPECT_EQ(view.StatusText(), "Ln 1/1, Col 2");
}

// Asks the question and, while it is up, activates the view again.
class ReenteringPrompter : public Prompter {
public:
    explicit ReenteringPrompter(CTextView*& view) : m_view(view), m_previous(InstalledPrompter()) {
        SetPrompter(this);
    }
    ~ReenteringPrompter() override { SetPrompter(m_previous); }
    PromptAnswer Ask(const PromptRequest& request) override {
        texts.push_back(request.text);
        nestedResult = m_view->CheckForExternalChange();
        return PromptAnswer::No;
    }
    std::vector<std::string> texts;
    bool nestedResult = true;

private:
    CTextView*& m_view;
    Prompter* m_previous;
};

TEST_F(ViewTest, ExternalChangeCheckIsNotReentered) {
    char folder[] = "/tmp/korv-viewtest-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/file.txt";
    std::ofstream(path) << "text\n";
    std::string error;
    ASSERT_TRUE(m_doc.LoadFile(path, &error)) << error;
    CTextView view(m_doc, &m_prefs);
    CTextView* viewPtr = &view;
    ReenteringPrompter prompter(viewPtr);

    EXPECT_FALSE(view.CheckForExternalChange()); // unchanged on disk
    struct utimbuf times = {1000000, 1000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    EXPECT_TRUE(view.CheckForExternalChange());
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_NE(prompter.texts[0].find("has changed!"), std::string::npos);
    EXPECT_FALSE(prompter.nestedResult);

    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
} // namespace korv
