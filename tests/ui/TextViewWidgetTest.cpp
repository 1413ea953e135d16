// The text view widget painting a known document offscreen (cells, colours, margin, marks,
// caret), and its mouse, wheel and scroll-bar handling, with two views of one document.
#include "ui/TextViewWidget.h"
#include "document/CTextDoc.h"
#include "document/LineEnd.h"
#include "platform/Prompter.h"
#include "settings/FontInfo.h"
#include "settings/Preferences.h"
#include "support/LanguageFromText.h"
#include "ui/TextViewFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace korv {
namespace {

constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kRed = Rgb(200, 0, 0);
constexpr uint32_t kSelection = Rgb(0, 0, 160);
constexpr uint32_t kMarginBack = Rgb(220, 220, 220);
constexpr uint32_t kMarginFore = Rgb(0, 120, 0);
constexpr uint32_t kCommentBack = Rgb(255, 255, 200);

QRgb Q(uint32_t c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class TextViewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ColourTable colours = DefaultColourItems();
        for (ColourItem& item : colours)
            item = {kBlack, kWhite, 0, 0, 0};
        colours[static_cast<int>(ColourId::Keyword)] = {kRed, kWhite, 1, 0, 0};
        colours[static_cast<int>(ColourId::Comment)] = {kBlack, kCommentBack, 0, 1, 0};
        colours[static_cast<int>(ColourId::SelectedText)] = {kWhite, kSelection, 0, 0, 0};
        colours[static_cast<int>(ColourId::Margin)] = {kMarginFore, kMarginBack, 0, 0, 0};
        m_prefs.SetColours(colours);
        m_prefs.EditValues().lineNrs = true;
        m_doc.SetTabSize(4);
        m_doc.SetEnvironment({&m_prefs, nullptr, nullptr});
        m_doc.SetLanguage(m_language.Get());
    }

    void Fill(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i)
            m_doc.Buffer().AppendLine(lines[i], i + 1 < lines.size() ? kLineEndDos : kLineEndNone);
    }

    // The text area as painted, in the coordinates of the view model.
    // Shown offscreen, so that the window has its size and its layout.
    static void Show(CTextViewWidget& widget, int width, int height) {
        widget.resize(width, height);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    static QImage Render(CTextViewWidget& widget) {
        QImage image(widget.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        widget.viewport()->render(&image);
        return image;
    }

    // The rectangle of the text cell at a screen row and column.
    static QRect Cell(CTextViewWidget& widget, int row, int column) {
        const CTextView& model = *widget.Model();
        return QRect(model.MarginWidth() + column * model.CellWidth(), row * model.RowHeight(),
                     model.CellWidth(), model.RowHeight());
    }

    static int Count(const QImage& image, QRect rect, QRgb colour) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }
    // Pixels that are not the background: the ink of a glyph.
    static int Ink(const QImage& image, QRect rect, QRgb background) {
        return rect.width() * rect.height() - Count(image, rect, background);
    }

    CPreferences m_prefs;
    test::LanguageFromText m_language{"[T]\nkeyword int\ncomment /* */\n"};
    CTextDoc m_doc;
};

TEST_F(TextViewWidgetTest, StoredFontFallsBackToAMonospaceFace) {
    const QFont font = MakeViewFont(FontInfo{});
    const QFontMetricsF metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'))
        << QFontInfo(font).family().toStdString();
}

TEST_F(TextViewWidgetTest, PaintsCellsColoursMarginAndMarks) {
    Fill({"int a\tb", "/* c */ x", std::string(60, 'w') + "i", "end"});
    CTextViewWidget widget(m_doc, nullptr, &m_prefs);
    Show(widget, 900, 300);
    CTextView& model = *widget.Model();
    model.SetSelection({3, 0}, {3, 2});
    const QImage image = Render(widget);
    const int rowHeight = model.RowHeight();
    const QRgb white = Q(kWhite);

    // The margin: its colour, line numbers on the rows with lines only.
    EXPECT_EQ(image.pixel(2, 2), Q(kMarginBack));
    const QRect numbers(model.SelMarginWidth(), 0, model.MarginWidth() - model.SelMarginWidth(), rowHeight);
    EXPECT_GT(Ink(image, numbers, Q(kMarginBack)), 0);
    EXPECT_EQ(Ink(image, numbers.translated(0, 6 * rowHeight), Q(kMarginBack)), 0);
    EXPECT_EQ(image.pixel(2, 6 * rowHeight + 2), Q(kMarginBack));

    // "int" in the keyword's red, "a" in black, on white.
    for (int column = 0; column < 3; ++column)
        EXPECT_GT(Count(image, Cell(widget, 0, column), Q(kRed)), 0) << column;
    EXPECT_EQ(Count(image, Cell(widget, 0, 4), Q(kRed)), 0);
    EXPECT_GT(Ink(image, Cell(widget, 0, 4), white), 0);
    // The tab fills columns 5 to 7 with blanks (no marks unless asked for); "b" at 8.
    for (int column = 5; column < 8; ++column)
        EXPECT_EQ(Ink(image, Cell(widget, 0, column), white), 0) << column;
    EXPECT_GT(Ink(image, Cell(widget, 0, 8), white), 0);
    // The comment's background; the text after it on white.
    EXPECT_EQ(Cell(widget, 1, 0).isValid(), true);
    EXPECT_GT(Count(image, Cell(widget, 1, 3), Q(kCommentBack)), 0);
    EXPECT_EQ(Count(image, Cell(widget, 1, 8), Q(kCommentBack)), 0);
    // The 61st character of a line still sits in its own cell: glyphs stay on the grid.
    const QRect last = Cell(widget, 2, 60);
    EXPECT_GT(Ink(image, last, white), 0);
    EXPECT_EQ(Ink(image, Cell(widget, 2, 61), white), 0);
    // The selection's background behind "en"; the area right of the text is "Normal text".
    EXPECT_GT(Count(image, Cell(widget, 3, 0), Q(kSelection)), model.CellWidth());
    EXPECT_EQ(Count(image, Cell(widget, 3, 2), Q(kSelection)), 0);
    EXPECT_EQ(image.pixel(widget.viewport()->width() - 3, 3 * rowHeight + 2), white);
    EXPECT_EQ(image.pixel(widget.viewport()->width() - 3, 8 * rowHeight + 2), white);

    // With invisibles on, the tab's first cell and the line end carry marks.
    model.SetShowInvisibles(true);
    const QImage marked = Render(widget);
    EXPECT_GT(Ink(marked, Cell(widget, 0, 5), white), 0);
    EXPECT_EQ(Ink(marked, Cell(widget, 0, 6), white), 0);
    EXPECT_GT(Ink(marked, Cell(widget, 0, 9), white), 0); // the line-end mark
    EXPECT_EQ(Ink(image, Cell(widget, 0, 9), white), 0);
}

TEST_F(TextViewWidgetTest, CaretShapesFollowTheMode) {
    Fill({"abc", "def"});
    CTextViewWidget widget(m_doc, nullptr, &m_prefs);
    Show(widget, 400, 200);
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    widget.setFocus();
    ASSERT_TRUE(widget.hasFocus());
    CTextView& model = *widget.Model();
    model.SetCursor({1, 1});
    const QRect cell = Cell(widget, 1, 1);
    const QImage insert = Render(widget);
    model.SetOverwrite(true);
    const QImage overwrite = Render(widget);
    // Insert: a bar at the left edge of the cell, full height. Overwrite: a block across the
    // bottom of the cell. Pixels are inverted, so the caret shows black on white.
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(insert.pixel(cell.left(), cell.top() + 1), black);
    EXPECT_NE(overwrite.pixel(cell.left(), cell.top() + 1), black);
    EXPECT_EQ(overwrite.pixel(cell.left() + cell.width() / 2, cell.bottom()), black);
    EXPECT_EQ(widget.ModeText(), "OVR");
    widget.clearFocus();
    const QImage unfocused = Render(widget);
    EXPECT_NE(unfocused.pixel(cell.left() + cell.width() / 2, cell.bottom()), black);
}

TEST_F(TextViewWidgetTest, MouseSelectsAndWheelScrolls) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("word" + std::to_string(i) + " other");
    Fill(lines);
    CTextViewWidget widget(m_doc, nullptr, &m_prefs);
    Show(widget, 500, 300);
    CTextView& model = *widget.Model();
    QWidget* port = widget.viewport();
    const auto centre = [&](int row, int column) {
        return Cell(widget, row, column).center() - QPoint(2, 0);
    };

    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, centre(2, 3));
    EXPECT_EQ(model.Cursor(), (TEXTPOS{2, 3}));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, centre(4, 1));
    EXPECT_EQ(model.Selection(), (TEXTRANGE{{2, 3}, {4, 1}}));
    QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, centre(1, 8));
    EXPECT_EQ(model.Selection(), (TEXTRANGE{{1, 6}, {1, 11}}));

    // A drag with the button held extends from where it started.
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, centre(0, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(3, 2)), port->mapToGlobal(QPointF(centre(3, 2))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, centre(3, 2));
    EXPECT_EQ(model.Selection(), (TEXTRANGE{{0, 0}, {3, 2}}));

    // The wheel scrolls by the system's lines per notch, and the bar follows; the bar scrolls
    // the text.
    QWheelEvent wheel(QPointF(50, 50), port->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
    EXPECT_EQ(model.FirstRow(), QApplication::wheelScrollLines());
    EXPECT_EQ(widget.verticalScrollBar()->value(), model.FirstRow());
    widget.verticalScrollBar()->setValue(150);
    EXPECT_EQ(model.FirstRow(), 150);
    EXPECT_EQ(widget.verticalScrollBar()->maximum(), model.MaxFirstRow());
}

TEST_F(TextViewWidgetTest, TwoViewsOfOneDocumentStayInStep) {
    Fill({"first", "second", "third"});
    CTextViewWidget one(m_doc, nullptr, &m_prefs);
    CTextViewWidget two(m_doc, nullptr, &m_prefs);
    Show(one, 400, 200);
    Show(two, 400, 200);
    two.Model()->SetCursor({2, 3});
    int moved = 0;
    QObject::connect(&two, &CTextViewWidget::CaretMoved, [&moved] { ++moved; });

    m_doc.InsertText({0, 0}, "int new\r\n");
    EXPECT_EQ(two.Model()->Cursor(), (TEXTPOS{3, 3}));
    EXPECT_GT(moved, 0);
    EXPECT_EQ(two.StatusText(), "Ln 4/4, Col 4");
    // Both paint the new first line, its keyword in red.
    for (CTextViewWidget* view : {&one, &two}) {
        const QImage image = Render(*view);
        EXPECT_GT(Count(image, Cell(*view, 0, 1), Q(kRed)), 0);
    }

    // A view that is detached (its document going away) paints nothing of it.
    one.Detach();
    EXPECT_EQ(one.Model(), nullptr);
    m_doc.InsertText({0, 0}, "x");
    const QImage blank = Render(one);
    EXPECT_EQ(Count(blank, Cell(two, 0, 1), Q(kRed)), 0);
}

TEST_F(TextViewWidgetTest, PreferencesChangeTakesTheNewFont) {
    Fill({"abc"});
    CTextViewWidget widget(m_doc, nullptr, &m_prefs);
    Show(widget, 400, 200);
    const int rowHeight = widget.Model()->RowHeight();
    FontInfo bigger;
    bigger.height = -40;
    m_prefs.SetFont(FontRole::View, bigger);
    m_doc.UpdateAllViews(kHintPreferences);
    EXPECT_GT(widget.Model()->RowHeight(), rowHeight * 3 / 2);
    EXPECT_EQ(widget.Model()->RowHeight(), widget.Painter().RowHeight());
    EXPECT_EQ(widget.Model()->RowsShown(), widget.viewport()->height() / widget.Model()->RowHeight());
}

// A stored face that is missing, or that cannot keep the text on its grid, is reported once by
// the message of the view font, and the windows keep the font they had.
TEST_F(TextViewWidgetTest, AFontThatCannotBeMadeIsReportedOnceAndTheOldOneStays) {
    Fill({"abc"});
    ScriptedPrompter prompter;
    CTextViewWidget one(m_doc, nullptr, &m_prefs);
    CTextViewWidget two(m_doc, nullptr, &m_prefs);
    EXPECT_TRUE(prompter.Texts().empty()); // the default face need not be installed
    const QFont before = one.Painter().Font();
    for (const char* face : {"No Such Face Korvanel", "DejaVu Sans"}) {
        prompter.Clear();
        FontInfo font;
        font.name = face;
        font.height = -40;
        m_prefs.SetFont(FontRole::View, font);
        m_doc.UpdateAllViews(kHintPreferences);
        m_doc.UpdateAllViews(kHintPreferences);
        EXPECT_EQ(prompter.Texts(),
                  std::vector<std::string>{std::string("Couldn't create the view font \"") + face + "\""});
        EXPECT_EQ(one.Painter().Font(), before) << face;
        EXPECT_EQ(two.Painter().Font(), before) << face;
    }
    // A face that works is taken, and a later failure of the same face is reported again.
    prompter.Clear();
    FontInfo mono;
    mono.name = "DejaVu Sans Mono";
    mono.height = -40;
    m_prefs.SetFont(FontRole::View, mono);
    m_doc.UpdateAllViews(kHintPreferences);
    EXPECT_TRUE(prompter.Texts().empty());
    EXPECT_EQ(QFontInfo(one.Painter().Font()).family(), "DejaVu Sans Mono");
    FontInfo missing;
    missing.name = "No Such Face Korvanel";
    m_prefs.SetFont(FontRole::View, missing);
    m_doc.UpdateAllViews(kHintPreferences);
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

// The line numbers keep a cell free before the text however many digits they need: the margin
// grows with the line count, and the widget paints the numbers inside it.
TEST_F(TextViewWidgetTest, TheLineNumberMarginGrowsWithTheLineCount) {
    LineBuffer& buffer = m_doc.Buffer();
    for (int i = 0; i < 999998; ++i)
        buffer.AppendLine("", kLineEndDos);
    buffer.AppendLine(std::string(300, 'w'), kLineEndNone);
    CTextViewWidget widget(m_doc, nullptr, &m_prefs);
    Show(widget, 600, 200);
    CTextView& model = *widget.Model();
    const int cell = model.CellWidth();
    const int sel = CTextView::kSelMarginPixels;
    // Widths as lines are added: 999,999 lines need six digits, 1,000,000 seven.
    EXPECT_EQ(model.MarginWidth(), sel + 7 * cell);
    model.SetLineWrap(true);
    const int rows = model.RowsOfLine(999998);
    m_doc.InsertText({0, 0}, "\n");
    ASSERT_EQ(buffer.LineCount(), 1000000);
    EXPECT_EQ(model.MarginWidth(), sel + 8 * cell);
    EXPECT_EQ(model.VisibleColumns(), (widget.viewport()->width() - model.MarginWidth()) / cell - 2);
    // The wrapped rows follow the narrower text area.
    const int columns = model.VisibleColumns();
    EXPECT_EQ(model.RowsOfLine(999999), (300 - 1) / columns + 1);
    EXPECT_GE(model.RowsOfLine(999999), rows);
    model.SetLineWrap(false);
    QApplication::processEvents(); // the horizontal scroll bar comes back

    // The last number is painted whole inside the margin, clear of the selection margin and
    // with a free cell before the text.
    model.ScrollToRow(model.MaxFirstRow());
    const QImage image = Render(widget);
    const int last = 999999 - model.FirstRow();
    const QRect row(0, last * model.RowHeight(), model.MarginWidth(), model.RowHeight());
    ASSERT_LE(row.bottom(), image.height() - 1);
    EXPECT_EQ(Ink(image, QRect(0, row.top(), sel, row.height()), Q(kMarginBack)), 0);
    EXPECT_EQ(Ink(image, QRect(model.MarginWidth() - cell, row.top(), cell, row.height()), Q(kMarginBack)),
              0);
    EXPECT_GT(Ink(image, QRect(sel, row.top(), cell, row.height()), Q(kMarginBack)), 0); // the leading "1"

    // A short file keeps the six cells.
    CTextDoc small;
    small.SetEnvironment({&m_prefs, nullptr, nullptr});
    small.Buffer().AppendLine("x", kLineEndNone);
    CTextView view(small, &m_prefs);
    view.SetCharMetrics(cell, model.RowHeight());
    EXPECT_EQ(view.MarginWidth(), sel + 6 * cell);
}

} // namespace
} // namespace korv
