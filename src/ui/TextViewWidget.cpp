/*
 * A scroll-area widget that hosts the text view model. It turns Qt's mouse, wheel, focus, resize
 * and scroll-bar events into model calls, and the model calls back through InvalidateRows,
 * ScrollChanged, CaretChanged and the others to ask for repaints and scroll-bar updates. To paint,
 * it asks the model to build each visible screen row and hands the cells to a TextViewPainter
 * inside one batch, then draws the margin and an inverted caret on top. Two timers drive caret
 * blinking and auto-scrolling while a drag is outside the viewport. After Detach the model is
 * gone, and each handler returns early or paints the bare background.
 */
#include "ui/TextViewWidget.h"

#include "document/CTextDoc.h"
#include "settings/Preferences.h"
#include "ui/TextViewFont.h"
#include "view/TabLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace korv {

namespace {

// The auto-scroll timer's interval gives 25 ticks a second while a drag is outside the viewport.
constexpr int kAutoScrollMs = 40;
const QColor kBookmarkColour(40, 120, 220);

} // namespace

CTextViewWidget::CTextViewWidget(CTextDoc& doc, QWidget* parent, CPreferences* prefs)
    : QAbstractScrollArea(parent), m_model(std::make_unique<CTextView>(doc, prefs)),
      m_prefs(&m_model->Preferences()) {
    // The widget is registered as the model's host; the handlers under "What the model asks for"
    // are its callbacks.
    m_model->SetHost(this);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills every pixel of each row it paints, so Qt need not clear the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Scroll-bar values are rows and columns, not pixels, so one step is one row or one column.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    // Each tick flips the caret and repaints only its old and new rectangles.
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        UpdateCaret();
    });
    connect(&m_autoScroll, &QTimer::timeout, this, &CTextViewWidget::AutoScroll);
    // Sets the font, colours and cell metrics before the first paint.
    ApplyPreferences();
}

CTextViewWidget::~CTextViewWidget() = default;

void CTextViewWidget::Detach() {
    // From here on every handler sees no model: painting fills the base colour and input is
    // ignored.
    m_model.reset();
    m_blink.stop();
    m_autoScroll.stop();
    viewport()->update();
}

int CTextViewWidget::CaretLine() const {
    return m_model ? m_model->Cursor().line : 0;
}

int CTextViewWidget::CaretColumn() const {
    if (!m_model)
        return 0;
    const TEXTPOS cursor = m_model->Cursor();
    // Gives the cursor's column as the model displays it, which can differ from cursor.col.
    return m_model->DisplayColumnOf(cursor.line, cursor.col);
}

bool CTextViewWidget::Overwrite() const {
    return m_model && m_model->IsOverwrite();
}

QString CTextViewWidget::StatusText() const {
    return m_model ? QString::fromStdString(m_model->StatusText()) : QString();
}

QString CTextViewWidget::ModeText() const {
    return m_model ? QString::fromLatin1(m_model->ModeText()) : QString();
}

void CTextViewWidget::ApplyPreferences() {
    const FontInfo& font = m_prefs->Font(FontRole::View);
    // When a font cannot be made, the failure is reported once; only a widget that has never had a
    // font builds one from the failing record.
    if (CanMakeFont(font, true)) {
        ForgetFontFailure(FontRole::View);
        m_painter.SetFont(MakeViewFont(font));
        m_fontSet = true;
    } else {
        // The font in use stays; a new window takes the system's monospace face.
        ReportFontFailure(FontRole::View, font);
        if (!m_fontSet)
            m_painter.SetFont(MakeViewFont(font));
        m_fontSet = true;
    }
    ColourTable colours;
    for (int i = 0; i < kColourItemCount; ++i)
        colours[i] = m_prefs->ColourOf(i);
    m_painter.SetColours(colours);
    if (m_model) {
        // The model measures rows and columns in the painter's cell size, so it gets the new
        // metrics and the viewport size before the scroll bars are synced.
        m_model->SetCharMetrics(m_painter.CellWidth(), m_painter.RowHeight());
        m_model->SetClientSize(viewport()->width(), viewport()->height());
    }
    SyncScrollBars();
    viewport()->update();
}

// ---- What the model asks for ----------------------------------------------------------------

void CTextViewWidget::InvalidateRows(int firstRow, int lastRow) {
    if (!m_model)
        return;
    const int top = m_model->FirstRow();
    const int rowHeight = m_painter.RowHeight();
    // This counts the rows that fit, plus one for a partly shown row. With top 100, row height 16
    // and a 200-pixel viewport, rows 90 to 105 become 100 to 105, a strip from y 0 that is 96
    // pixels high.
    const int onScreen = viewport()->height() / rowHeight + 1;
    const int first = std::max(firstRow, top);
    const int last = std::min(lastRow, top + onScreen);
    if (first > last)
        return;
    viewport()->update(0, (first - top) * rowHeight, viewport()->width(), (last - first + 1) * rowHeight);
}

void CTextViewWidget::InvalidateAll() {
    viewport()->update();
}

void CTextViewWidget::ScrollChanged() {
    SyncScrollBars();
    viewport()->update();
}

void CTextViewWidget::CaretChanged() {
    m_caretOn = true;
    // A moved caret shows at once, and restarting an active blink timer gives it a full interval
    // before it hides again.
    if (m_blink.isActive())
        m_blink.start();
    UpdateCaret();
    emit CaretMoved();
}

void CTextViewWidget::PreferencesChanged() {
    ApplyPreferences();
}

void CTextViewWidget::DocStateChanged() {
    emit DocumentStateChanged();
}

// ---- Scrolling ------------------------------------------------------------------------------

void CTextViewWidget::SyncScrollBars() {
    if (!m_model || m_syncing)
        return;
    m_syncing = true;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, m_model->MaxFirstRow());
    vertical->setPageStep(m_model->RowsShown());
    vertical->setValue(m_model->FirstRow());
    QScrollBar* horizontal = horizontalScrollBar();
    if (m_model->LineWrap()) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontal->setRange(0, 0);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int columns = std::max(1, m_model->VisibleColumns());
        // The range always includes the current first column: an extent of 120 with 80 visible
        // columns gives 0 to 40, unless the view is already scrolled further.
        horizontal->setRange(0, std::max(m_model->FirstColumn(), m_model->HorizontalExtent() - columns));
        horizontal->setPageStep(columns);
        horizontal->setValue(m_model->FirstColumn());
    }
    m_syncing = false;
}

// The pixel deltas are ignored; the bars' values are read as a row and a column, and the whole
// viewport is repainted.
void CTextViewWidget::scrollContentsBy(int, int) {
    if (!m_model || m_syncing)
        return;
    m_syncing = true;
    m_model->ScrollToRow(verticalScrollBar()->value());
    m_model->ScrollToColumn(horizontalScrollBar()->value());
    m_syncing = false;
    viewport()->update();
}

void CTextViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_model)
        m_model->SetClientSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

void CTextViewWidget::wheelEvent(QWheelEvent* event) {
    if (!m_model)
        return;
    const QPoint delta = event->angleDelta();
    // Shift turns a vertical wheel into horizontal scrolling.
    const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    const int steps = sideways ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
    // A wheel notch (120) scrolls the system's number of lines; finer wheels scroll in part.
    const int amount = static_cast<int>(std::lround(-steps / 120.0 * QApplication::wheelScrollLines()));
    // With 3 lines a notch, a delta of 120 scrolls 3 rows up and 40 scrolls 1. A delta of 10
    // rounds to 0 and is raised to one row in its direction, so any movement scrolls.
    const int rows = amount != 0 ? amount : (steps > 0 ? -1 : steps < 0 ? 1 : 0);
    if (sideways)
        m_model->ScrollToColumn(m_model->FirstColumn() + rows);
    else
        m_model->ScrollRows(rows);
    event->accept();
}

// ---- Mouse ----------------------------------------------------------------------------------

void CTextViewWidget::mousePressEvent(QMouseEvent* event) {
    if (!m_model || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    m_model->ClickAt(pos.x(), pos.y(), event->modifiers() & Qt::ShiftModifier);
    m_model->EnsureCursorVisible();
    // The press starts a drag, and m_lastMouse is kept for AutoScroll, which repeats the last drag
    // position.
    m_selecting = true;
    m_lastMouse = pos;
}

void CTextViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_model || !m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastMouse = event->position().toPoint();
    m_model->DragTo(m_lastMouse.x(), m_lastMouse.y());
    m_model->EnsureCursorVisible();
    const bool outside = m_lastMouse.y() < 0 || m_lastMouse.y() >= viewport()->height() ||
                         m_lastMouse.x() < 0 || m_lastMouse.x() >= viewport()->width();
    // Leaving the viewport starts the timer once; coming back inside stops it, and the moves then
    // drag directly.
    if (outside && !m_autoScroll.isActive())
        m_autoScroll.start(kAutoScrollMs);
    else if (!outside)
        m_autoScroll.stop();
}

void CTextViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A left release ends the drag even after Detach, so the timer cannot keep running.
    if (event->button() == Qt::LeftButton) {
        m_selecting = false;
        m_autoScroll.stop();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CTextViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_model || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // A double click in the margin acts as a plain click there instead of selecting a word.
    if (pos.x() < m_model->MarginWidth()) {
        m_model->ClickAt(pos.x(), pos.y(), false);
        return;
    }
    m_model->SelectWordAt(pos.x(), pos.y());
    // Clearing m_selecting ends the drag, so mouse moves after a double click leave the word
    // selection alone.
    m_selecting = false;
}

void CTextViewWidget::AutoScroll() {
    if (!m_model || !m_selecting) {
        m_autoScroll.stop();
        return;
    }
    // Moving the cursor past the window's edge and keeping it visible scrolls one step.
    const int rowHeight = m_painter.RowHeight();
    int y = m_lastMouse.y();
    // The drag point is clamped to half a row past the edge, whatever the mouse's real distance.
    // With row height 16 and 20 rows shown, below becomes y 328 and above y -8, so each tick moves
    // the cursor just one row past the edge.
    if (y < 0)
        y = -rowHeight / 2;
    else if (y >= viewport()->height())
        y = m_model->RowsShown() * rowHeight + rowHeight / 2;
    m_model->DragTo(m_lastMouse.x(), y);
    m_model->EnsureCursorVisible();
}

// ---- Focus and caret ------------------------------------------------------------------------

void CTextViewWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    const int flash = QApplication::cursorFlashTime();
    // The caret flips twice per flash period, so a flash time of 1000 ms flips it every 500 ms; a
    // value of 0 or less leaves it steadily on.
    if (flash > 0)
        m_blink.start(flash / 2);
    m_caretOn = true;
    UpdateCaret();
    emit Focused();
}

void CTextViewWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_caretOn = false;
    UpdateCaret();
}

QRect CTextViewWidget::CaretRect() const {
    if (!m_model)
        return {};
    int x = 0;
    int y = 0;
    m_model->PositionToPoint(m_model->Cursor(), &x, &y);
    // The rectangle has one pixel spare on each side and spans a full cell, covering both the
    // 2-pixel bar and the overwrite block.
    return QRect(x - 1, y, m_painter.CellWidth() + 2, m_painter.RowHeight());
}

void CTextViewWidget::UpdateCaret() {
    // Both the caret last painted and the caret's new place are repainted, so a move erases the
    // old one.
    if (!m_caretShown.isEmpty())
        viewport()->update(m_caretShown);
    viewport()->update(CaretRect());
}

// ---- Painting -------------------------------------------------------------------------------

void CTextViewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    if (!m_model) {
        painter.fillRect(area, palette().base());
        return;
    }
    const int rowHeight = m_painter.RowHeight();
    // These are the screen rows the exposed area touches; bottom is inclusive, so a partly covered
    // row is painted whole.
    const int first = std::max(0, area.top() / rowHeight);
    const int last = area.bottom() / rowHeight;
    // One batch covers all rows, so each colour item's glyphs from every row are drawn together at
    // EndBatch.
    m_painter.BeginBatch();
    for (int screenRow = first; screenRow <= last; ++screenRow)
        PaintRow(painter, screenRow);
    m_painter.EndBatch(painter);

    m_caretShown = QRect();
    if (hasFocus() && m_caretOn) {
        int x = 0;
        int y = 0;
        m_model->PositionToPoint(m_model->Cursor(), &x, &y);
        // The caret is skipped when the cursor lies in the margin or its row is outside the
        // viewport.
        if (x >= m_model->MarginWidth() && y + rowHeight > 0 && y < viewport()->height()) {
            // Inverting keeps the caret visible on any background, the selection's included.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            if (m_model->IsOverwrite()) {
                // Overwrite mode shows a block over the bottom quarter of the cell, at least 2
                // pixels high: 4 pixels for a 16-pixel row.
                const int height = std::max(2, rowHeight / 4);
                painter.fillRect(x, y + rowHeight - height, m_painter.CellWidth(), height, Qt::white);
            } else {
                painter.fillRect(x, y, 2, rowHeight, Qt::white);
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // The rectangle is recorded so UpdateCaret can erase this exact area later.
            m_caretShown = CaretRect();
        }
    }
}

void CTextViewWidget::PaintRow(QPainter& painter, int screenRow) {
    const int rowHeight = m_painter.RowHeight();
    const int cellWidth = m_painter.CellWidth();
    const int y = screenRow * rowHeight;
    const int width = viewport()->width();
    const int margin = m_model->MarginWidth();
    const long long row = static_cast<long long>(m_model->FirstRow()) + screenRow;
    // Screen rows past the document's end get an empty row with line -1, so only the background
    // and margin are painted.
    if (row < m_model->RowCount())
        m_model->BuildDisplayRow(static_cast<int>(row), m_row);
    else
        m_row = DisplayRow{-1, 0, 0, {}};

    int x = margin;
    const auto& cells = m_row.cells.cells;
    if (m_row.line >= 0 && !cells.empty()) {
        // Cells start at the model's origin column, so x can fall left of the margin; the margin
        // painted afterwards covers that part.
        x = margin + (m_row.cells.firstColumn - m_row.originColumn) * cellWidth;
        // The count is rounded up so a partly visible last cell is still painted: width 800, x 40
        // and cells 8 wide give 95 cells.
        const int fit = std::max(0, (width - x + cellWidth - 1) / cellWidth);
        const int count = std::min(static_cast<int>(cells.size()), fit);
        m_painter.PaintCells(painter, x, y, cells.data(), count, &m_row.cells.clusters);
        x += count * cellWidth;
    }
    // Past the last cell, the row takes item 0's background.
    if (x < width)
        painter.fillRect(x, y, width - x, rowHeight, m_painter.Background(0));
    // The margin is painted after the text, so it covers anything drawn beneath it.
    PaintMargin(painter, y, m_row);
}

void CTextViewWidget::PaintMargin(QPainter& painter, int y, const DisplayRow& row) {
    const int margin = m_model->MarginWidth();
    if (margin <= 0)
        return;
    const int rowHeight = m_painter.RowHeight();
    const int cellWidth = m_painter.CellWidth();
    const int item = static_cast<int>(ColourId::Margin);
    painter.fillRect(0, y, margin, rowHeight, m_painter.Background(item));
    // Continuation rows of a line (subRow above 0) and rows past the end show only the margin
    // colour.
    if (row.line < 0 || row.subRow != 0)
        return;
    const int selMargin = m_model->SelMarginWidth();
    if (selMargin > 0 && m_model->Buffer().IsBookmarked(row.line)) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBookmarkColour);
        // The bookmark is a rounded box inset 3 pixels sideways and 2 pixels vertically within the
        // selection margin.
        painter.drawRoundedRect(QRectF(3, y + 2, selMargin - 6, rowHeight - 4), 3, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
    }
    if (m_model->LineNumbers()) {
        // Right-aligned in the number cells, which the model makes wide enough for the largest
        // number and one free cell before the text.
        const std::string number = std::to_string(row.line + 1);
        const int right = selMargin + (m_model->LineNumberCells() - 1) * cellWidth;
        const int digits = static_cast<int>(number.size());
        m_painter.PaintText(painter, std::max(selMargin, right - digits * cellWidth), y, number, item);
    }
}

} // namespace korv
