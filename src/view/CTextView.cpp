/*
 * Keeps one view's state over a shared document (the anchor and cursor, the scroll position, the
 * wrap table, the found ranges, two highlights and cached tab layouts of long lines) and maps
 * between buffer positions, display rows and columns, and pixels. It observes the document:
 * OnUpdate sorts the hints, and OnTextChanged moves the caret, found ranges and long-line layouts
 * with each edit, updates the wrap table and tells the host which rows to repaint. Each call to
 * the host is skipped while it is null. BuildDisplayRow builds rows for painting on demand,
 * through PrepareLine.
 */
#include "view/CTextView.h"

#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "document/LineBuffer.h"
#include "platform/Format.h"
#include "platform/Utf8.h"
#include "settings/Preferences.h"
#include "syntax/WordChars.h"
#include "view/TabLayout.h"
#include "view/WrapColumns.h"

#include <algorithm>
#include <climits>

namespace korv {

namespace {

// One limit shared by every view: a line of at least this many bytes gets a cached tab layout in
// ColumnsOf, and BuildDisplayRow lays out and colours only the part of it that a row shows.
int g_longLineLength = 4096;

} // namespace

CTextView::CTextView(CTextDoc& doc, CPreferences* prefs) : m_doc(doc), m_prefs(prefs ? prefs : &Prefs()) {
    // The wrap table asks this view for each line's width. The callback is set before
    // ReadPreferences, whose RebuildWrap already needs it.
    m_wrap.SetWidthOf([this](int line) { return WrappedWidthOf(line); });
    m_editState.wordWrapSetting = m_prefs->WordWrap();
    m_editState.wordWrap = m_editState.wordWrapSetting;
    ReadPreferences(true);
    // The line count and the lengths of the caret's lines are taken before observing starts,
    // because the first change is measured against them.
    m_lineCount = Buffer().LineCount();
    RememberLineLengths();
    m_doc.AddObserver(this);
}

CTextView::~CTextView() {
    m_doc.RemoveObserver(this);
}

const LineBuffer& CTextView::Buffer() const {
    return m_doc.Buffer();
}

ColouringEngine& CTextView::Engine() const {
    return m_doc.Colouring();
}

int CTextView::TabSize() const {
    // The document's own tab size wins when it is positive, otherwise the preference's applies;
    // UsableTabSize then limits the result.
    const int size = m_doc.TabSize() > 0 ? m_doc.TabSize() : m_prefs->TabSize();
    return UsableTabSize(size);
}

void CTextView::ReadPreferences(bool initial) {
    // A setting that a view can also change for itself is taken from the preferences only on the
    // first read or when that preference changed since the last read, as the m_taken values and
    // wordWrapSetting record. A view whose line wrap was switched off therefore keeps it off
    // through an unrelated preferences change.
    m_options = DisplayOptions::FromPreferences(*m_prefs);
    // The top line is taken before the wrap table is rebuilt, so that the same line stays at the
    // top afterwards.
    const int topLine = FirstLine();
    if (initial || m_prefs->ShowInvisibles() != m_takenShowInvisibles)
        m_showInvisibles = m_prefs->ShowInvisibles();
    if (initial || m_prefs->LineWrap() != m_takenLineWrap) {
        m_lineWrap = m_prefs->LineWrap();
        m_firstColumn = 0;
    }
    // A document whose tab size is the preference's follows it; one given its own keeps it.
    if (!initial && m_prefs->TabSize() != m_takenTabSize && m_doc.TabSize() == m_takenTabSize)
        m_doc.SetTabSize(m_prefs->TabSize());
    m_takenShowInvisibles = m_prefs->ShowInvisibles();
    m_takenLineWrap = m_prefs->LineWrap();
    m_takenTabSize = m_prefs->TabSize();
    if (!initial) {
        // Word wrap while typing: the same rule as the view's own flag (EditState).
        ViewEditState& state = m_editState;
        if (m_prefs->WordWrap() != state.wordWrapSetting) {
            state.wordWrapSetting = m_prefs->WordWrap();
            state.wordWrap = state.wordWrapSetting;
        }
    }
    m_selMargin = m_prefs->SelMargin();
    m_lineNumbers = m_prefs->LineNrs();
    UpdateLineNumberCells();
    RebuildWrap(0);
    if (!initial)
        m_firstRow = std::clamp(RowOfLine(topLine), 0, MaxFirstRow());
}

void CTextView::UpdateLineNumberCells() {
    int digits = 1;
    // The digits of the line count: 12,345 lines give 5 digits, hence 6 cells, unless
    // kLineNumberCells is larger.
    for (int count = Buffer().LineCount(); count >= 10; count /= 10)
        ++digits;
    m_lineNumberCells = std::max(kLineNumberCells, digits + 1);
}

// ---- Caret and selection --------------------------------------------------------------------

TEXTRANGE CTextView::Selection() const {
    return TEXTRANGE{m_anchor, m_cursor}.Normalised();
}

TEXTPOS CTextView::ClampedPosition(TEXTPOS pos) const {
    const LineBuffer& buffer = Buffer();
    buffer.ClampPosition(pos);
    // A column inside a UTF-8 sequence (from a macro, or a switch of encoding) goes to the
    // character's start: the caret never splits a character.
    if (m_doc.Encoding() == TextEncoding::Utf8 && pos.line < buffer.LineCount()) {
        const std::string_view text = buffer.LineText(pos.line);
        // A byte whose top two bits are 10 is a UTF-8 continuation byte. Column 0 and the line end
        // are never moved.
        if (pos.col > 0 && pos.col < static_cast<int>(text.size()) &&
            (static_cast<unsigned char>(text[static_cast<size_t>(pos.col)]) & 0xC0) == 0x80)
            pos.col = static_cast<int>(Utf8CharStart(text, static_cast<size_t>(pos.col)));
    }
    return pos;
}

void CTextView::SetCursor(TEXTPOS pos, bool extend) {
    // Without extend, the anchor moves with the cursor and the selection collapses; with extend,
    // the anchor stays where the selection began.
    SetSelection(extend ? m_anchor : ClampedPosition(pos), pos);
}

void CTextView::SetSelection(TEXTPOS anchor, TEXTPOS cursor) {
    anchor = ClampedPosition(anchor);
    cursor = ClampedPosition(cursor);
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    const TEXTRANGE before = Selection();
    m_anchor = anchor;
    m_cursor = cursor;
    // The lines of both the old and the new selection are repainted, so a shrinking selection
    // clears the lines it left.
    InvalidateSelection(before, Selection());
    NotifyCaret();
}

void CTextView::SetOverwrite(bool overwrite) {
    if (overwrite == m_overwrite)
        return;
    m_overwrite = overwrite;
    NotifyCaret();
}

void CTextView::InvalidateSelection(TEXTRANGE before, TEXTRANGE after) {
    if (!m_host || (before.IsEmpty() && after.IsEmpty()))
        return;
    // Sentinels. Past the early return at least one range is non-empty, so both are set before
    // use.
    int first = INT_MAX;
    int last = -1;
    for (const TEXTRANGE& range : {before, after}) {
        if (range.IsEmpty())
            continue;
        first = std::min(first, range.start.line);
        last = std::max(last, range.end.line);
    }
    InvalidateLines(first, last);
}

void CTextView::InvalidateLines(int firstLine, int lastLine) {
    if (!m_host || lastLine < firstLine)
        return;
    // From the first row of the first line to the last row of the last line: a last line at row 8
    // that wraps into 3 rows ends at row 10.
    m_host->InvalidateRows(RowOfLine(firstLine), RowOfLine(lastLine) + RowsOfLine(lastLine) - 1);
}

void CTextView::NotifyScroll() {
    if (m_host)
        m_host->ScrollChanged();
}

void CTextView::NotifyCaret() {
    // The lengths of the anchor's and cursor's lines are kept at each caret change, because after
    // a deletion FollowChange needs the length a line had before it.
    RememberLineLengths();
    if (m_host)
        m_host->CaretChanged();
}

void CTextView::RememberLineLengths() {
    m_anchorLineLength = Buffer().LineLength(m_anchor.line);
    m_cursorLineLength = Buffer().LineLength(m_cursor.line);
}

// ---- What is shown --------------------------------------------------------------------------

void CTextView::SetShowInvisibles(bool on) {
    if (on == m_showInvisibles)
        return;
    m_showInvisibles = on;
    if (m_host)
        m_host->InvalidateAll();
}

void CTextView::SetLineWrap(bool on) {
    if (on == m_lineWrap)
        return;
    // Keep the same line at the top.
    const int topLine = FirstLine();
    m_lineWrap = on;
    m_firstColumn = 0;
    RebuildWrap(0);
    m_firstRow = std::min(RowOfLine(topLine), MaxFirstRow());
    NotifyScroll();
    if (m_host)
        m_host->InvalidateAll();
}

void CTextView::SetSelMargin(bool on) {
    if (on == m_selMargin)
        return;
    m_selMargin = on;
    // The margin's width changes the text area, and with it the wrap columns, so the client size
    // is applied again.
    SetClientSize(m_clientWidth, m_clientHeight);
    if (m_host)
        m_host->InvalidateAll();
}

void CTextView::SetLineNumbers(bool on) {
    if (on == m_lineNumbers)
        return;
    m_lineNumbers = on;
    // As with the selection margin, the number column changes the text area's width.
    SetClientSize(m_clientWidth, m_clientHeight);
    if (m_host)
        m_host->InvalidateAll();
}

void CTextView::SetFoundRanges(std::vector<TEXTRANGE> ranges) {
    // Normalised and sorted by start so that PrepareLine can binary-search them. The view repaints
    // only when there was, or is, something to show.
    for (TEXTRANGE& range : ranges)
        range.Normalise();
    std::sort(ranges.begin(), ranges.end(),
              [](const TEXTRANGE& a, const TEXTRANGE& b) { return a.start < b.start; });
    const bool hadAny = !m_found.empty();
    m_found = std::move(ranges);
    NoteFoundRanges();
    if (m_host && (hadAny || !m_found.empty()))
        m_host->InvalidateAll();
}

void CTextView::NoteFoundRanges() {
    const LineBuffer& buffer = Buffer();
    // Recomputed after every change to m_found. The longest span in lines bounds PrepareLine's
    // search, and each range's first-line length is what FollowFoundRanges needs to follow a
    // deletion.
    m_foundMaxSpan = 0;
    m_foundLineLengths.resize(m_found.size());
    for (size_t i = 0; i < m_found.size(); ++i) {
        const TEXTRANGE& range = m_found[i];
        m_foundMaxSpan = std::max(m_foundMaxSpan, range.end.line - range.start.line);
        m_foundLineLengths[i] = buffer.LineLength(range.start.line);
    }
}

void CTextView::SetHighlight(int index, TEXTRANGE range) {
    // Two slots, chosen by the index's low bit, so 2 lands in slot 0 and 3 in slot 1.
    TEXTRANGE& slot = m_highlights[index & 1];
    range.Normalise();
    if (slot == range)
        return;
    const TEXTRANGE before = slot;
    slot = range;
    InvalidateSelection(before, range);
}

// ---- Metrics --------------------------------------------------------------------------------

void CTextView::SetCharMetrics(int cellWidth, int rowHeight) {
    // At least 1 pixel each, because VisibleColumns, RowsShown and PositionAtPoint divide by them.
    m_cellWidth = std::max(1, cellWidth);
    m_rowHeight = std::max(1, rowHeight);
    SetClientSize(m_clientWidth, m_clientHeight);
}

void CTextView::SetClientSize(int width, int height) {
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
    // Under line wrap, a width change moves where every line breaks, so the table is rebuilt from
    // the start with the same line kept at the top. The scroll limit is then checked in every
    // case.
    if (m_lineWrap && VisibleColumns() != m_wrapColumns) {
        const int topLine = FirstLine();
        RebuildWrap(0);
        m_firstRow = RowOfLine(topLine);
        if (m_host)
            m_host->InvalidateAll();
    }
    m_firstRow = std::clamp(m_firstRow, 0, MaxFirstRow());
    NotifyScroll();
}

int CTextView::MarginWidth() const {
    return (m_selMargin ? kSelMarginPixels : 0) + (m_lineNumbers ? m_lineNumberCells * m_cellWidth : 0);
}

int CTextView::LineNumberCells() const {
    return m_lineNumberCells;
}

int CTextView::VisibleColumns() const {
    // The cells that fit to the right of the margin, less two: 800 pixels wide with a 60-pixel
    // margin and 8-pixel cells gives 740 / 8 − 2 = 90. The result is negative in a very narrow
    // window, so its users check for at least 1.
    return (m_clientWidth - MarginWidth()) / m_cellWidth - 2;
}

int CTextView::RowsShown() const {
    return std::max(1, m_clientHeight / m_rowHeight);
}

// ---- Rows and viewport ----------------------------------------------------------------------

void CTextView::RebuildWrap(int fromLine) {
    if (!m_lineWrap) {
        m_wrap.Clear();
        return;
    }
    if (VisibleColumns() != m_wrapColumns)
        fromLine = 0;
    m_wrapColumns = VisibleColumns();
    m_wrap.Rebuild(Buffer(), TabSize(), m_wrapColumns, fromLine);
}

int CTextView::RowCount() const {
    // At least one row even for an empty buffer, so row arithmetic always has a row 0.
    if (m_lineWrap)
        return std::max(1, m_wrap.RowCount());
    return std::max(1, Buffer().LineCount());
}

int CTextView::RowsOfLine(int line) const {
    return m_lineWrap ? m_wrap.RowsOfLine(line) : 1;
}

int CTextView::RowOfLine(int line) const {
    if (m_lineWrap)
        return m_wrap.RowOfLine(line);
    return std::clamp(line, 0, std::max(0, Buffer().LineCount() - 1));
}

int CTextView::LineOfRow(int row, int* subRow) const {
    if (m_lineWrap)
        return m_wrap.LineOfRow(row, subRow);
    if (subRow)
        *subRow = 0;
    return std::clamp(row, 0, std::max(0, Buffer().LineCount() - 1));
}

int CTextView::MaxFirstRow() const {
    // For example, 100 rows with 30 shown give 70; a document shorter than the window gives 0.
    return std::max(0, RowCount() - RowsShown());
}

int CTextView::HorizontalExtent() const {
    if (m_lineWrap)
        return 0;
    // The extent covers the cursor's column as well as the longest line, plus one column after the
    // end.
    const int cursorColumn = DisplayColumnOf(m_cursor.line, m_cursor.col);
    return std::max(Buffer().LongestLine(), cursorColumn) + 1;
}

void CTextView::ScrollToRow(int row) {
    row = std::clamp(row, 0, MaxFirstRow());
    if (row == m_firstRow)
        return;
    m_firstRow = row;
    NotifyScroll();
}

void CTextView::ScrollToColumn(int column) {
    // The upper bound never falls below the current first column, so a view already scrolled past
    // the extent is not pulled back. Under line wrap the column is always 0.
    column = m_lineWrap ? 0 : std::clamp(column, 0, std::max(HorizontalExtent(), m_firstColumn));
    if (column == m_firstColumn)
        return;
    m_firstColumn = column;
    NotifyScroll();
}

bool CTextView::IsCursorVisible() const {
    const RowColumn rc = PositionToRowColumn(m_cursor);
    if (rc.row < m_firstRow || rc.row >= m_firstRow + RowsShown())
        return false;
    // Under line wrap there is no horizontal scrolling, so a row on screen is enough.
    if (m_lineWrap)
        return true;
    return rc.column >= m_firstColumn && rc.column < m_firstColumn + std::max(1, VisibleColumns());
}

void CTextView::EnsureCursorVisible() {
    const RowColumn rc = PositionToRowColumn(m_cursor);
    const int rows = RowsShown();
    int firstRow = m_firstRow;
    // Scrolls the least amount that brings the cursor in: with 30 rows shown from row 10, a cursor
    // on row 45 makes row 16 the first.
    if (rc.row < firstRow)
        firstRow = rc.row;
    else if (rc.row >= firstRow + rows)
        firstRow = rc.row - rows + 1;
    int firstColumn = m_firstColumn;
    if (!m_lineWrap) {
        const int columns = std::max(1, VisibleColumns());
        if (rc.column < firstColumn)
            firstColumn = rc.column;
        else if (rc.column >= firstColumn + columns)
            firstColumn = rc.column - columns + 1;
    }
    // The upper bound is at least the cursor's row, so the clamp cannot push the cursor back off
    // screen.
    firstRow = std::clamp(firstRow, 0, std::max(rc.row, MaxFirstRow()));
    if (firstRow == m_firstRow && firstColumn == m_firstColumn)
        return;
    m_firstRow = firstRow;
    m_firstColumn = firstColumn;
    NotifyScroll();
}

// ---- Positions, rows and pixels -------------------------------------------------------------

int CTextView::LongLineLength() {
    return g_longLineLength;
}

void CTextView::SetLongLineLength(int bytes) {
    g_longLineLength = std::max(1, bytes);
    // Views made before keep what they have; it stays right either way.
}

const LineColumns* CTextView::ColumnsOf(int line) const {
    const LineBuffer& buffer = Buffer();
    if (line < 0 || line >= buffer.LineCount())
        return nullptr;
    const std::string_view text = buffer.LineText(line);
    // Short lines get no cached layout; callers then compute their columns from the text directly.
    if (static_cast<int>(text.size()) < g_longLineLength)
        return nullptr;
    const int tabSize = TabSize();
    auto it = std::find_if(m_longLines.begin(), m_longLines.end(),
                           [line](const LongLineColumns& entry) { return entry.line == line; });
    // A hit counts only while the line's length, tab size and encoding still match what the layout
    // was built for. It is rotated to the front, so the list stays in most-recent-first order.
    if (it != m_longLines.end() && it->columns.Length() == static_cast<int>(text.size()) &&
        it->columns.TabSize() == tabSize && it->columns.Encoding() == m_doc.Encoding()) {
        std::rotate(m_longLines.begin(), it, it + 1);
        return &m_longLines.front().columns;
    }
    if (it != m_longLines.end())
        m_longLines.erase(it);
    // A stale entry is dropped. When kLongLinesKept entries are held, the least recently used one
    // at the back makes room for the new layout at the front.
    if (m_longLines.size() >= kLongLinesKept)
        m_longLines.pop_back();
    m_longLines.insert(m_longLines.begin(), LongLineColumns{line, {}});
    m_longLines.front().columns.Build(text, tabSize, m_doc.Encoding());
    return &m_longLines.front().columns;
}

int CTextView::DisplayColumnOf(int line, int col) const {
    if (const LineColumns* columns = ColumnsOf(line))
        return columns->DisplayColumn(Buffer().LineText(line), col);
    return DisplayColumn(Buffer().LineText(line), col, TabSize(), m_doc.Encoding());
}

int CTextView::CharColumnOf(int line, int display) const {
    if (const LineColumns* columns = ColumnsOf(line))
        return columns->CharColumn(Buffer().LineText(line), display);
    return CharColumn(Buffer().LineText(line), display, TabSize(), m_doc.Encoding());
}

bool CTextView::MayMoveWide(int line, int width, int columns) const {
    // A character moves only from the last column of a row, so a line that fits in one row
    // keeps its columns; so does a long line of one-column characters.
    if (m_doc.Encoding() != TextEncoding::Utf8 || columns < 2 || width <= columns)
        return false;
    const LineColumns* layout = ColumnsOf(line);
    return !layout || !layout->Narrow();
}

int CTextView::WrappedWidthOf(int line) const {
    // The width the wrap table breaks the line on. WrappedColumn adjusts it where a wide character
    // cannot stay in a row's last column.
    const int width = DisplayColumnOf(line, -1);
    if (!MayMoveWide(line, width, m_wrapColumns))
        return width;
    return WrappedColumn(Buffer().LineText(line), width, TabSize(), m_doc.Encoding(), m_wrapColumns);
}

int CTextView::WrappedColumnOf(int line, int display) const {
    const int columns = VisibleColumns();
    // Display and wrapped columns differ only on wrapped UTF-8 lines of more than one row;
    // everywhere else the column passes through unchanged. INT_MAX as the width skips
    // MayMoveWide's fits-in-one-row test, which RowsOfLine has already made.
    if (!m_lineWrap || RowsOfLine(line) <= 1 || !MayMoveWide(line, INT_MAX, columns))
        return display;
    return WrappedColumn(Buffer().LineText(line), display, TabSize(), m_doc.Encoding(), columns);
}

int CTextView::UnwrappedColumnOf(int line, int wrapped) const {
    const int columns = VisibleColumns();
    if (!m_lineWrap || RowsOfLine(line) <= 1 || !MayMoveWide(line, INT_MAX, columns))
        return wrapped;
    return UnwrappedColumn(Buffer().LineText(line), wrapped, TabSize(), m_doc.Encoding(), columns);
}

CTextView::RowColumn CTextView::PositionToRowColumn(TEXTPOS pos) const {
    pos = ClampedPosition(pos);
    const int display = DisplayColumnOf(pos.line, pos.col);
    const int columns = VisibleColumns();
    if (!m_lineWrap || columns < 1)
        return {RowOfLine(pos.line), display};
    const int wrapped = WrappedColumnOf(pos.line, display);
    // With 80 columns, wrapped column 170 lands on sub-row 2, column 10. The sub-row is capped at
    // the line's last, so the end of a 160-column line over 2 rows is row 1, column 80, rather
    // than a third row.
    const int sub = std::min(wrapped / columns, RowsOfLine(pos.line) - 1);
    return {RowOfLine(pos.line) + sub, wrapped - sub * columns};
}

TEXTPOS CTextView::RowColumnToPosition(int row, int column) const {
    const LineBuffer& buffer = Buffer();
    if (buffer.LineCount() == 0)
        return {0, 0};
    int sub = 0;
    const int line = LineOfRow(std::clamp(row, 0, RowCount() - 1), &sub);
    int display = std::max(0, column);
    const int columns = VisibleColumns();
    if (m_lineWrap && columns >= 1) {
        // On every row but a line's last, a column past the row's end stays at its last cell
        // instead of reaching into the next row's text.
        if (sub < RowsOfLine(line) - 1)
            display = std::min(display, columns - 1);
        display = UnwrappedColumnOf(line, display + sub * columns);
    }
    return {line, CharColumnOf(line, display)};
}

TEXTPOS CTextView::PositionAtPoint(int x, int y) const {
    // Rounds down for points above the window too: with 16-pixel rows, y = −1 is screen row −1,
    // not 0.
    const int screenRow = y >= 0 ? y / m_rowHeight : -((-y + m_rowHeight - 1) / m_rowHeight);
    const int row = m_firstRow + screenRow;
    int column = 0;
    if (x >= MarginWidth())
        column = (x - MarginWidth() + m_cellWidth / 2) / m_cellWidth + (m_lineWrap ? 0 : m_firstColumn);
    return RowColumnToPosition(row, column);
}

void CTextView::PositionToPoint(TEXTPOS pos, int* x, int* y) const {
    const RowColumn rc = PositionToRowColumn(pos);
    const int origin = m_lineWrap ? 0 : m_firstColumn;
    if (x)
        *x = MarginWidth() + (rc.column - origin) * m_cellWidth;
    if (y)
        *y = (rc.row - m_firstRow) * m_rowHeight;
}

// ---- Mouse selection ------------------------------------------------------------------------

namespace {

// The start of the line after `line`, or the end of the last line.
TEXTPOS LineAfter(const LineBuffer& buffer, int line) {
    if (line + 1 < buffer.LineCount())
        return {line + 1, 0};
    return {line, buffer.LineLength(line)};
}

} // namespace

bool CTextView::ClickAt(int x, int y, bool extend) {
    const TEXTPOS pos = PositionAtPoint(x, y);
    // A click in the margin selects whole lines, from the anchor's line (the clicked one, or the
    // old anchor's when extending) through the clicked line. It also starts a line drag that
    // DragTo continues; the return value tells the caller which mode began.
    if (x < MarginWidth()) {
        const LineBuffer& buffer = Buffer();
        const int anchorLine = extend ? m_anchor.line : pos.line;
        m_lineDrag = true;
        m_lineDragLine = anchorLine;
        if (pos.line >= anchorLine)
            SetSelection({anchorLine, 0}, LineAfter(buffer, pos.line));
        else
            SetSelection(LineAfter(buffer, anchorLine), {pos.line, 0});
        return true;
    }
    m_lineDrag = false;
    SetCursor(pos, extend);
    return false;
}

void CTextView::DragTo(int x, int y) {
    if (!m_lineDrag) {
        SetCursor(PositionAtPoint(x, y), true);
        return;
    }
    // The line first clicked stays selected.
    const LineBuffer& buffer = Buffer();
    // x = 0 picks only the line; in a line drag the column does not matter.
    const int line = PositionAtPoint(0, y).line;
    if (line >= m_lineDragLine)
        SetSelection({m_lineDragLine, 0}, LineAfter(buffer, line));
    else
        SetSelection(LineAfter(buffer, m_lineDragLine), {line, 0});
}

void CTextView::SelectWordAt(int x, int y) {
    m_lineDrag = false;
    SelectWordAt(PositionAtPoint(x, y));
}

void CTextView::SelectWordAt(TEXTPOS pos) {
    const LineBuffer& buffer = Buffer();
    pos = ClampedPosition(pos);
    const std::string_view text = buffer.LineText(pos.line);
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        SetCursor(pos);
        return;
    }
    // Whole characters, by the word rule of the word moves.
    const TextEncoding encoding = m_doc.Encoding();
    const CLanguage* language = m_doc.Language();
    const auto next = [&](int c) {
        int bytes = 1;
        CharacterAt(text, static_cast<size_t>(c), encoding, &bytes);
        return c + bytes;
    };
    const auto previous = [&](int c) {
        return static_cast<int>(PreviousCharacterStart(text, static_cast<size_t>(c), encoding));
    };
    const auto word = [&](int c) {
        return IsWordCharacterAt(language, text, static_cast<size_t>(c), encoding);
    };
    // Past the line's end the last character is taken, so a double click beyond the text selects
    // its last word.
    int col = std::min(pos.col, length - 1);
    if (encoding == TextEncoding::Utf8)
        col = static_cast<int>(Utf8CharStart(text, static_cast<size_t>(col)));
    const auto blank = [&](int c) { return text[c] == ' ' || text[c] == '\t'; };
    // A word character extends both ways over word characters, a blank extends over blanks, and
    // anything else selects just itself: in "foo  bar", column 4 selects the two spaces, columns 3
    // to 5.
    int start = col;
    int end = next(col);
    if (word(col)) {
        // Marks that follow a letter are part of the word they are on.
        while (start > 0 && word(previous(start)))
            start = previous(start);
        while (end < length && word(end))
            end = next(end);
    } else if (blank(col)) {
        while (start > 0 && blank(start - 1))
            --start;
        while (end < length && blank(end))
            ++end;
    }
    SetSelection({pos.line, start}, {pos.line, end});
}

// ---- Layout ---------------------------------------------------------------------------------

void CTextView::PrepareLine(int line, bool printing, DisplayLineInput& input, ColumnSpan chars) {
    const LineBuffer& buffer = Buffer();
    input.text = buffer.LineText(line);
    input.lineEndKind = buffer.LineEndKind(line);
    input.lastLine = line >= buffer.LineCount() - 1;
    input.tabSize = TabSize();
    input.encoding = m_doc.Encoding();
    const int length = static_cast<int>(input.text.size());
    chars.start = std::clamp(chars.start, 0, length);
    chars.end = std::clamp(chars.end, chars.start, length);
    if (chars.start == 0 && chars.end == length) {
        // The whole line takes the engine's colouring of that line. A part, which comes only from
        // a long line, records its byte and display offsets and is coloured over that span alone.
        input.charOffset = 0;
        input.displayOffset = 0;
        input.reachesLineEnd = true;
        Engine().ColourLine(line, &m_runs);
    } else {
        input.text =
            input.text.substr(static_cast<size_t>(chars.start), static_cast<size_t>(chars.end - chars.start));
        input.charOffset = chars.start;
        input.displayOffset = DisplayColumnOf(line, chars.start);
        input.reachesLineEnd = chars.end == length;
        Engine().ColourLineSpan(line, chars.start, chars.end, m_runs);
    }
    // m_runs is reused by each call, so this pointer holds only until the next line is prepared.
    input.runs = &m_runs;
    input.showInvisibles = m_showInvisibles;
    input.hasSelection = false;
    input.selectionContinues = false;
    input.found = {};
    input.highlights = {};
    if (printing)
        return;

    const auto spanOn = [line](const TEXTRANGE& range) {
        return ColumnSpan{range.start.line == line ? range.start.col : 0,
                          range.end.line == line ? range.end.col : INT_MAX};
    };
    const TEXTRANGE selection = Selection();
    if (!selection.IsEmpty() && line >= selection.start.line && line <= selection.end.line) {
        input.selection = spanOn(selection);
        // A selection that ends at column 0 of this line marks nothing on it. selectionContinues
        // tells the builder that the selection goes on past this line's end.
        input.hasSelection = input.selection.start < input.selection.end;
        input.selectionContinues = line < selection.end.line;
    }

    m_foundSpans.clear();
    if (m_options.highlightFindText && !m_found.empty()) {
        // Sorted by start: only ranges starting at most the longest span above can reach here.
        const auto byStartLine = [](const TEXTRANGE& r, int l) { return r.start.line < l; };
        auto it = std::lower_bound(m_found.begin(), m_found.end(), line - m_foundMaxSpan, byStartLine);
        for (; it != m_found.end() && it->start.line <= line; ++it) {
            if (it->end.line >= line && !it->IsEmpty())
                m_foundSpans.push_back(spanOn(*it));
        }
        input.found = m_foundSpans;
    }

    m_highlightSpans.clear();
    for (const TEXTRANGE& range : m_highlights) {
        if (!range.IsEmpty() && line >= range.start.line && line <= range.end.line)
            m_highlightSpans.push_back(spanOn(range));
    }
    std::sort(m_highlightSpans.begin(), m_highlightSpans.end(),
              [](ColumnSpan a, ColumnSpan b) { return a.start < b.start; });
    input.highlights = m_highlightSpans;
}

DisplayLine CTextView::BuildDisplayLine(int line, bool printing) {
    DisplayLine out;
    if (line < 0 || line >= Buffer().LineCount())
        return out;
    DisplayLineInput input;
    PrepareLine(line, printing, input);
    korv::BuildDisplayLine(input, m_options, out);
    return out;
}

void CTextView::BuildDisplayRow(int row, DisplayRow& out) {
    out.cells.cells.clear();
    out.cells.firstColumn = 0;
    // Rows past the end, and an empty buffer, give line −1 with no cells.
    if (row < 0 || row >= RowCount() || Buffer().LineCount() == 0) {
        out.line = -1;
        out.subRow = 0;
        out.originColumn = 0;
        return;
    }
    out.line = LineOfRow(row, &out.subRow);
    int fromColumn = 0;
    int toColumn = INT_MAX;
    const int columns = VisibleColumns();
    if (m_lineWrap && columns >= 1) {
        // Under line wrap the row covers its own share of the line, found by mapping its wrapped
        // columns back: with 80 columns, sub-row 1 starts where wrapped column 80 falls.
        fromColumn = UnwrappedColumnOf(out.line, out.subRow * columns);
        out.originColumn = fromColumn;
        // The last row of a line also holds what is left, the line-end cell included; a row
        // before it ends early where a wide character moved on to the next.
        toColumn = out.subRow < RowsOfLine(out.line) - 1
                       ? UnwrappedColumnOf(out.line, (out.subRow + 1) * columns)
                       : INT_MAX;
    } else {
        out.originColumn = m_lineWrap ? 0 : m_firstColumn;
        fromColumn = out.originColumn;
        // Every cell that is at least partly in the window.
        const int onScreen = std::max(0, m_clientWidth - MarginWidth()) / m_cellWidth + 2;
        // With 740 pixels of text area and 8-pixel cells, that is 92 + 2 = 94 columns from the
        // origin.
        toColumn = out.originColumn + onScreen;
    }
    // A long line is laid out and coloured only as far as the row shows it: from the character
    // under the row's first column to the one under its last.
    ColumnSpan chars{0, INT_MAX};
    if (Buffer().LineLength(out.line) >= g_longLineLength) {
        chars.start = CharColumnOf(out.line, fromColumn);
        if (toColumn != INT_MAX) {
            // Through the whole character under the last column.
            chars.end = CharColumnOf(out.line, toColumn);
            const std::string_view text = Buffer().LineText(out.line);
            // The end moves past the whole character there (its UTF-8 length, or 1 byte
            // otherwise), so a character that straddles the last column is still laid out.
            chars.end += chars.end < static_cast<int>(text.size()) && m_doc.Encoding() == TextEncoding::Utf8
                             ? DecodeUtf8At(text, static_cast<size_t>(chars.end)).length
                             : 1;
        }
    }
    DisplayLineInput input;
    PrepareLine(out.line, false, input, chars);
    input.fromColumn = fromColumn;
    input.toColumn = toColumn;
    korv::BuildDisplayLine(input, m_options, out.cells);
}

// ---- Status ---------------------------------------------------------------------------------

std::string CTextView::StatusText() const {
    const LineBuffer& buffer = Buffer();
    const int column = DisplayColumnOf(m_cursor.line, m_cursor.col);
    return StrFormat("Ln %s/%s, Col %s", GroupDigits(m_cursor.line + 1LL).c_str(),
                     GroupDigits(std::max(1, buffer.LineCount())).c_str(), GroupDigits(column + 1LL).c_str());
}

bool CTextView::CheckForExternalChange() {
    // One question at a time: activating a window while the question is up must not ask again.
    static bool checking = false;
    // The flag is static, so it is shared by every view, not only this one.
    if (checking)
        return false;
    checking = true;
    const bool changed = m_doc.CheckForExternalChange(true);
    checking = false;
    return changed;
}

// ---- Document changes -----------------------------------------------------------------------

void CTextView::ClampPositions() {
    m_anchor = ClampedPosition(m_anchor);
    m_cursor = ClampedPosition(m_cursor);
}

// Where a position of another view lands after the change. An insertion is followed exactly; a
// deletion too, using the length the position's line had before it; anything else keeps the
// position where it can.
TEXTPOS CTextView::FollowChange(TEXTPOS pos, const ChangeRecord& change, int oldLength) const {
    const TEXTPOS start = change.start;
    if (pos <= start)
        return pos;
    // m_lineCount still holds the count from before the change, because OnTextChanged updates it
    // only after following.
    const int lineDelta = Buffer().LineCount() - m_lineCount;
    if (!change.range.IsEmpty()) {
        // Inserted text: what followed the start moves to the end of the inserted text.
        const TEXTPOS end = change.range.end;
        if (pos.line == start.line)
            return {end.line, end.col + (pos.col - start.col)};
        return {pos.line + (end.line - start.line), pos.col};
    }
    // Deleted text: the lines start.line .. endLine were joined at start.
    const int deletedLines = std::max(0, -lineDelta);
    const int endLine = start.line + deletedLines;
    if (pos.line > endLine)
        return {pos.line - deletedLines, pos.col};
    if (pos.line < endLine)
        return start;
    // Where the deletion ended on the old line: with an old length of 20, a joined line now 18
    // long and start column 5, endCol is 20 − (18 − 5) = 7. So (3,10) becomes (2,8), and (3,6)
    // falls to the start.
    const int endCol = oldLength - (Buffer().LineLength(start.line) - start.col);
    if (pos.col < endCol)
        return start;
    return {start.line, start.col + (pos.col - endCol)};
}

CTextView::ChangeShape CTextView::ShapeOf(const ChangeRecord& change, int lineDelta) {
    const TEXTRANGE& range = change.range;
    ChangeShape shape;
    shape.lineDelta = lineDelta;
    // An insertion is a non-empty range starting at the change's start whose line span equals the
    // gain in lines; a deletion is an empty range there with no lines gained. A change that merges
    // several edits may be neither, and callers then take their general branch.
    shape.insertion = !range.IsEmpty() && range.start == change.start && lineDelta >= 0 &&
                      lineDelta == range.end.line - range.start.line;
    shape.deletion = range.IsEmpty() && range.start == change.start && lineDelta <= 0;
    return shape;
}

// The found ranges move with the text. A deletion is followed with the length the first line of
// a range had before it (remembered per range), as the caret is; a change that merges several
// edits keeps only the ranges wholly before it or below its last line.
void CTextView::FollowFoundRanges(const ChangeRecord& change, const ChangeShape& shape) {
    if (m_found.empty())
        return;
    const LineBuffer& buffer = Buffer();
    const int delta = shape.lineDelta;
    const TEXTPOS at = change.start;
    const TEXTRANGE& range = change.range;
    const bool inserted = shape.insertion;
    const bool deleted = shape.deletion;
    const int lastOldLine = range.end.line - delta; // the last line the change touched, before it
    const auto byLines = [delta](TEXTPOS pos) { return TEXTPOS{pos.line + delta, pos.col}; };

    // Ranges are compacted in place, in their order; kept counts the ones retained.
    size_t kept = 0;
    for (size_t i = 0; i < m_found.size(); ++i) {
        TEXTRANGE r = m_found[i];
        bool keep = true;
        if (r.end <= at) {
            // Before the change: as it was.
        } else if (inserted) {
            const auto follow = [&](TEXTPOS pos) {
                return pos.line == at.line ? TEXTPOS{range.end.line, range.end.col + (pos.col - at.col)}
                                           : byLines(pos);
            };
            // On the line of the insertion, the line's new length shows whether the change was
            // that insertion alone (a merged change may look like one).
            keep = r.start >= at &&
                   (r.start.line != at.line ||
                    buffer.LineLength(range.end.line) == m_foundLineLengths[i] - at.col + range.end.col);
            // For example, a 30-byte line with "ab" inserted at column 10 ends at column 12 and is
            // now 32 = 30 − 10 + 12 bytes long; any other length means more happened. Ranges that
            // start before the insertion point but reach past it are dropped.
            if (keep)
                r = {follow(r.start), follow(r.end)};
        } else if (deleted) {
            // The deleted text ran from `at` to (endLine, endCol) before the change.
            const int endLine = at.line - delta;
            if (r.start.line > endLine) {
                r = {byLines(r.start), byLines(r.end)};
            } else if (r.start.line == endLine) {
                const int endCol = m_foundLineLengths[i] - (buffer.LineLength(at.line) - at.col);
                keep = r.start.col >= endCol;
                const auto follow = [&](TEXTPOS pos) {
                    return pos.line == endLine ? TEXTPOS{at.line, at.col + (pos.col - endCol)} : byLines(pos);
                };
                if (keep)
                    r = {follow(r.start), follow(r.end)};
            } else {
                // A range that starts above the deletion's end line overlaps the deleted text and
                // is dropped.
                keep = false;
            }
        } else {
            // Any other change keeps only the ranges wholly below its last old line, moved by the
            // change in line count.
            keep = lastOldLine >= at.line && r.start.line > lastOldLine;
            if (keep)
                r = {byLines(r.start), byLines(r.end)};
        }
        if (keep)
            m_found[kept++] = r;
    }
    m_found.resize(kept);
    NoteFoundRanges();
}

// The tab layouts of long lines follow an edit within the line; lines below move; a line the
// change reaches otherwise is laid out again when next needed.
void CTextView::FollowLineColumns(const ChangeRecord& change, const ChangeShape& shape) {
    if (m_longLines.empty())
        return;
    const LineBuffer& buffer = Buffer();
    const int delta = shape.lineDelta;
    const TEXTPOS at = change.start;
    const TEXTRANGE& range = change.range;
    const bool inserted = shape.insertion;
    const bool deleted = shape.deletion;
    // The last old line the change reached: the insertion's own line, the deletion's end line, or
    // otherwise the range's end before the change.
    const int lastOldLine = inserted ? at.line : deleted ? at.line - delta : range.end.line - delta;
    std::vector<LongLineColumns> kept;
    for (LongLineColumns& entry : m_longLines) {
        if (entry.line > lastOldLine && lastOldLine >= at.line) {
            entry.line += delta;
        } else if (entry.line == at.line && delta == 0 && (inserted || deleted) &&
                   entry.line < buffer.LineCount()) {
            // Checked against the lengths inside: a change that merged several edits is laid out anew.
            const std::string_view text = buffer.LineText(entry.line);
            if (inserted)
                entry.columns.Update(text, at.col, 0, range.end.col - at.col);
            else
                entry.columns.Update(text, at.col, entry.columns.Length() - static_cast<int>(text.size()), 0);
        } else if (entry.line >= at.line) {
            // Any other entry the change reached is dropped, and ColumnsOf lays it out again when
            // it is next needed. Entries above the change are kept as they are.
            continue;
        }
        kept.push_back(std::move(entry));
    }
    m_longLines = std::move(kept);
}

void CTextView::OnTextChanged(const ChangeRecord& change) {
    const LineBuffer& buffer = Buffer();
    const int lineCount = buffer.LineCount();
    // A multi-line change counts as moving lines even when the line count stays the same.
    const bool linesMoved = lineCount != m_lineCount || change.multiLine;
    const TEXTRANGE selectionBefore = Selection();
    // The shape is taken while m_lineCount still holds the old count.
    const ChangeShape shape = ShapeOf(change, lineCount - m_lineCount);
    FollowFoundRanges(change, shape);
    FollowLineColumns(change, shape);
    // The change's target view is not moved here. Every other view follows the edit, using the
    // line lengths remembered at its last caret change.
    if (change.targetView != this) {
        m_anchor = FollowChange(m_anchor, change, m_anchorLineLength);
        m_cursor = FollowChange(m_cursor, change, m_cursorLineLength);
    }
    ClampPositions();

    // The lines to repaint run from the earlier of the change's start and its range's start to at
    // least the range's end.
    const int first = std::min(change.start.line, change.range.start.line);
    const int last = std::max(first, change.range.end.line);
    bool rowsMoved = linesMoved;
    // When no lines were added, removed or moved, the rows below count as moved only if
    // UpdateLines says so.
    if (m_lineWrap) {
        // A single insertion or deletion moves the rows of the lines below as a block; a change
        // record that merges several edits is laid out again from its first line.
        if (linesMoved && (shape.insertion || shape.deletion) && VisibleColumns() == m_wrapColumns)
            m_wrap.SpliceLines(buffer, TabSize(), m_wrapColumns, change.start.line, shape.lineDelta,
                               change.start.line, change.range.end.line);
        else if (linesMoved)
            RebuildWrap(first);
        else
            rowsMoved = m_wrap.UpdateLines(buffer, TabSize(), m_wrapColumns, first, last);
    }
    m_lineCount = lineCount;
    if (linesMoved) {
        // One more digit in the line numbers widens the margin: the text area narrows.
        const int cells = m_lineNumberCells;
        UpdateLineNumberCells();
        if (cells != m_lineNumberCells && m_lineNumbers) {
            // The margin widened, so the wrap columns shrank and every row may have moved.
            SetClientSize(m_clientWidth, m_clientHeight);
            rowsMoved = true;
            if (m_host)
                m_host->InvalidateAll();
        }
    }

    // Rows below the change need painting when they moved, or when the change altered the
    // colouring state carried into the next line (the engine then forgot the lines below).
    const bool carried = last + 1 < lineCount && !Engine().Cache().Find(last + 1);
    if (m_host) {
        if (rowsMoved || carried)
            m_host->InvalidateRows(RowOfLine(first), INT_MAX);
        else
            InvalidateLines(first, last);
        InvalidateSelection(selectionBefore, Selection());
    }
    if (rowsMoved) {
        m_firstRow = std::clamp(m_firstRow, 0, MaxFirstRow());
        NotifyScroll();
    }
    // Always notified, so that the remembered line lengths are current for the next change.
    NotifyCaret();
}

void CTextView::OnUpdate(CTextDoc& doc, const ViewUpdate& update) {
    (void)doc;
    // Hints that return here skip the final repaint; those that break fall through to repainting
    // the whole view.
    switch (update.hint) {
    case kHintTextChanged:
    case kHintUndoRestored:
        if (update.change) {
            OnTextChanged(*update.change);
            return;
        }
        // A text change without its record is not followed; it is only repainted.
        break;
    case kHintEncoding:
    case kHintReloaded:
        // A new encoding or a reload makes every cached layout out of date. A reload also drops
        // the found ranges, which pointed into the old text.
        m_longLines.clear();
        if (update.hint == kHintReloaded) {
            m_found.clear();
            NoteFoundRanges();
        }
        m_lineCount = Buffer().LineCount();
        ClampPositions();
        UpdateLineNumberCells();
        RebuildWrap(0);
        m_firstRow = std::clamp(m_firstRow, 0, MaxFirstRow());
        NotifyScroll();
        NotifyCaret();
        if (update.hint == kHintEncoding && m_host)
            m_host->DocStateChanged();
        break;
    case kHintPreferences:
        ReadPreferences(false);
        if (m_host)
            m_host->PreferencesChanged();
        // The client size is applied after the host has taken the new preferences, so the margin
        // and the wrap follow whatever the host changed.
        SetClientSize(m_clientWidth, m_clientHeight);
        break;
    case kHintBeforeUndo:
        return;
    case kHintDocState:
    case kHintUndoLists:
        if (m_host)
            m_host->DocStateChanged();
        return;
    case kHintSaved:
        // The name, and with it the language, may have changed.
        if (m_host)
            m_host->DocStateChanged();
        break;
    default:
        break;
    }
    if (m_host)
        m_host->InvalidateAll();
}

} // namespace korv
