// Long lines laid out a window's width at a time: the kept tab layout answers as walking the
// line does, through edits, and every display row of a long line (wrapped or scrolled, with
// selection, found text and colours) has the cells of the line laid out whole.
#include "document/CTextDoc.h"
#include "document/LongLineColours.h"
#include "settings/Preferences.h"
#include "syntax/ColourTestSupport.h"
#include "view/CTextView.h"
#include "view/LineColumns.h"
#include "view/TabLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace korv {
namespace {

// With `utf8`, also characters of two to four bytes, wide ones, a combining mark and a byte
// that is not valid UTF-8.
std::string RandomLine(std::mt19937& rng, int length, bool utf8 = false) {
    // Sampling uses `sizeof bytes - 1`, which leaves out the string's terminating NUL, so no zero
    // byte is ever put into a line.
    static const char bytes[] = "ab\t  x(){}/*\"'1;";
    static const char* const pieces[] = {"\xc3\xa9",  "\xe2\x82\xac", "\xe6\x97\xa5", "\xf0\x9f\x99\x82",
                                         "e\xcc\x81", "\xff",         "\xe6\x97"};
    std::string text;
    for (int i = 0; i < length; ++i) {
        // With `utf8`, about one pick in three appends a multi-byte piece, so `length` counts
        // picks, not bytes, and the byte length of the line is larger.
        if (utf8 && rng() % 3 == 0)
            text += pieces[rng() % std::size(pieces)];
        else
            text += bytes[rng() % (sizeof bytes - 1)];
    }
    return text;
}

// A LineColumns that is only ever patched through Update must give the same DisplayColumn and
// CharColumn answers as the free functions that walk the whole text each time.
TEST(LineColumnsTest, AnswersAsWalkingTheLineThroughEdits) {
    // The fixed seed makes every run produce the same lines and edits, so a failure can be
    // repeated.
    std::mt19937 rng(5);
    for (const TextEncoding encoding : {TextEncoding::Cp1252, TextEncoding::Utf8})
        for (int tabSize : {1, 3, 4, 8}) {
            const bool utf8 = encoding == TextEncoding::Utf8;
            // UTF-8 lines span several of the kept blocks; some start as ASCII and take their
            // first wider character from an edit.
            std::string text = RandomLine(rng, utf8 ? 5000 : 300, utf8 && tabSize != 3);
            LineColumns columns;
            columns.Build(text, tabSize, encoding);
            for (int edit = 0; edit < (utf8 ? 12 : 60); ++edit) {
                // The edit column ranges from 0 to the text size inclusive, so appending at the
                // very end is also exercised.
                const int col = static_cast<int>(rng() % (text.size() + 1));
                if (rng() % 2) {
                    const std::string added = RandomLine(rng, 1 + rng() % 5, utf8);
                    text.insert(static_cast<size_t>(col), added);
                    // Update is called after the text has already changed, with the edit's start
                    // column, the number of bytes removed and the number added.
                    columns.Update(text, col, 0, static_cast<int>(added.size()));
                } else {
                    // The removal is clamped so that erase never runs past the end. At `col ==
                    // size` it removes nothing, yet Update still receives that empty edit.
                    const int removed =
                        std::min(static_cast<int>(text.size()) - col, static_cast<int>(rng() % 5));
                    text.erase(static_cast<size_t>(col), static_cast<size_t>(removed));
                    columns.Update(text, col, removed, 0);
                }
                const int length = static_cast<int>(text.size());
                // The loop runs from -1 to length + 2 to include columns out of range. Within 30
                // of either end every column is checked; in between, a random stride of 1 to 397
                // samples the line. For example, with a length of 5000, the check at 30 is
                // followed by one at 31 plus a random amount.
                for (int c = -1; c <= length + 2;
                     c += c < 30 || c > length - 30 ? 1 : 1 + static_cast<int>(rng() % 397))
                    ASSERT_EQ(columns.DisplayColumn(text, c), DisplayColumn(text, c, tabSize, encoding))
                        << tabSize << " col " << c;
                // The same scheme as above applies to display columns, up to two past the line's
                // display width.
                const int width = DisplayWidth(text, tabSize, encoding);
                for (int d = -1; d <= width + 2;
                     d += d < 30 || d > width - 30 ? 1 : 1 + static_cast<int>(rng() % 397))
                    ASSERT_EQ(columns.CharColumn(text, d), CharColumn(text, d, tabSize, encoding))
                        << tabSize << " display " << d;
            }
        }
}

// What cell i shows: its character, or a cluster's characters.
std::u32string Shown(const DisplayLine& line, size_t i) {
    // For a cluster cell, `ch` is an offset into `clusters`, and the cluster's characters run from
    // there up to the next NUL.
    const DisplayCell& cell = line.cells[i];
    if (cell.kind != kCellCluster)
        return std::u32string(1, cell.ch);
    return line.clusters.substr(cell.ch, line.clusters.find(U'\0', cell.ch) - cell.ch);
}

// The long-line length and the colour sizes are process-wide, so SetUp saves them and TearDown
// puts them back for the other tests.
class LongLineRows : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedLength = CTextView::LongLineLength();
        m_savedSizes = LongLineColours::CurrentSizes();
        LongLineColours::SetSizes({64, 32, 48});
        m_doc.SetTabSize(4);
        m_doc.SetEnvironment({&m_prefs, nullptr, nullptr});
    }
    void TearDown() override {
        CTextView::SetLongLineLength(m_savedLength);
        LongLineColours::SetSizes(m_savedSizes);
    }
    // Every row in the window, laid out as long lines are and as short ones are.
    void ExpectRowsAlike(CTextView& view, const char* what) {
        for (int row = view.FirstRow(); row < view.FirstRow() + view.RowsShown() && row < view.RowCount();
             ++row) {
            DisplayRow sliced, whole;
            // With a threshold of 16 the long lines take the sliced path; with INT_MAX no line
            // counts as long, so the second build lays out the whole line.
            CTextView::SetLongLineLength(16);
            view.BuildDisplayRow(row, sliced);
            CTextView::SetLongLineLength(INT_MAX);
            view.BuildDisplayRow(row, whole);
            // Both builds must agree on the line, the first column, the number of cells, and each
            // cell's shown text, colour item and kind.
            ASSERT_EQ(sliced.line, whole.line) << what << " row " << row;
            ASSERT_EQ(sliced.cells.firstColumn, whole.cells.firstColumn) << what << " row " << row;
            ASSERT_EQ(sliced.cells.cells.size(), whole.cells.cells.size()) << what << " row " << row;
            for (size_t i = 0; i < whole.cells.cells.size(); ++i) {
                ASSERT_EQ(Shown(sliced.cells, i), Shown(whole.cells, i))
                    << what << " row " << row << " cell " << i;
                ASSERT_EQ(sliced.cells.cells[i].item, whole.cells.cells[i].item)
                    << what << " row " << row << " cell " << i;
                ASSERT_EQ(sliced.cells.cells[i].kind, whole.cells.cells[i].kind)
                    << what << " row " << row << " cell " << i;
            }
        }
        // The threshold is left at 16 so the test's next steps keep using the sliced layout.
        CTextView::SetLongLineLength(16);
    }
    CPreferences m_prefs;
    CTextDoc m_doc;
    LongLineColours::Sizes m_savedSizes;
    int m_savedLength = 0;
};

class LongLineRowsIn : public LongLineRows, public ::testing::WithParamInterface<TextEncoding> {};

TEST_P(LongLineRowsIn, EveryRowHasTheCellsOfTheWholeLine) {
    std::mt19937 rng(9);
    const TextEncoding encoding = GetParam();
    const bool utf8 = encoding == TextEncoding::Utf8;
    m_doc.SetEncoding(encoding);
    m_doc.Buffer().AppendLine("short", 0);
    m_doc.Buffer().AppendLine(RandomLine(rng, 700, utf8), 0);
    m_doc.Buffer().AppendLine(RandomLine(rng, 90, utf8), 0);
    m_doc.SetLanguage(colourtest::ShippedLanguages().FindByName("C"));
    CTextView::SetLongLineLength(16);
    CTextView view(m_doc, &m_prefs);
    view.SetCharMetrics(8, 16);
    // The client is 320 pixels wide; at 8 pixels a character that makes 40 cells, of which the
    // margin takes two.
    view.SetClientSize(8 * 40, 16 * 12); // 38 columns with the selection margin, 12 rows
    view.SetShowInvisibles(true);
    for (bool wrap : {false, true}) {
        view.SetLineWrap(wrap);
        for (int step = 0; step < 40; ++step) {
            const int line = 1;
            const int length = m_doc.Buffer().LineLength(line);
            const int col = static_cast<int>(rng() % (length + 1));
            switch (rng() % 4) {
            case 0:
                m_doc.InsertText({line, col}, RandomLine(rng, 1 + rng() % 4, utf8));
                break;
            case 1:
                // The deletion ends at `min(length, col + 3)`, so it never reaches past the end of
                // the line.
                m_doc.DeleteText({line, col}, {line, std::min(length, col + 3)});
                break;
            case 2:
                view.SetSelection({line, col}, {rng() % 2 ? line : 2, static_cast<int>(rng() % 60)});
                view.SetFoundRanges({{{line, col / 2}, {line, col / 2 + 5}}, {{line, col}, {line, col + 9}}});
                break;
            default:
                view.SetCursor({line, col});
                break;
            }
            view.SetCursor(view.Cursor());
            // Scrolling the cursor into view decides which rows fall inside the window that
            // ExpectRowsAlike compares.
            view.EnsureCursorVisible();
            ExpectRowsAlike(view, wrap ? "wrapped" : "scrolled");
            // Positions and columns agree with walking the line.
            const TEXTPOS cursor = view.Cursor();
            // The tab size of 4 passed here matches the one SetUp gives the document.
            EXPECT_EQ(view.DisplayColumnOf(cursor.line, cursor.col),
                      DisplayColumn(m_doc.Buffer().LineText(cursor.line), cursor.col, 4, encoding));
        }
    }
}

// The whole test runs once for each of Cp1252 and Utf8.
INSTANTIATE_TEST_SUITE_P(Encodings, LongLineRowsIn,
                         ::testing::Values(TextEncoding::Cp1252, TextEncoding::Utf8));

} // namespace
} // namespace korv
