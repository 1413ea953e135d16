// The view model of one window on a document: caret and selection, insert mode, what is shown
// (invisibles, wrap, margin, line numbers, found text and highlights), the grid metrics, the
// viewport and the display rows. It lays lines out as cells for the widget to paint and tells
// the widget, through TextViewHost, which rows to paint again after each change.
#pragma once

#include "document/TextPos.h"
#include "document/ViewUpdate.h"
#include "syntax/ColourRun.h"
#include "view/DisplayCell.h"
#include "view/DisplayLineBuilder.h"
#include "view/DisplayOptions.h"
#include "view/EditState.h"
#include "view/LineColumns.h"
#include "view/WrapMap.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class CPreferences;
class CTextDoc;
class ColouringEngine;
class LineBuffer;

// What the widget does for the model. Rows are display rows of the document (not of the screen).
class TextViewHost {
public:
    virtual ~TextViewHost() = default;
    // Rows first..last (inclusive; INT_MAX: to the end) must be painted again.
    virtual void InvalidateRows(int firstRow, int lastRow) = 0;
    virtual void InvalidateAll() = 0;
    // The scroll position or ranges changed (the widget sets its bars and repaints).
    virtual void ScrollChanged() = 0;
    // The caret moved or the insert mode changed (caret, status bar).
    virtual void CaretChanged() = 0;
    // The preferences changed: fonts and colours must be taken again.
    virtual void PreferencesChanged() = 0;
    // The document's own state changed: modified or read-only mark, saved under a name.
    virtual void DocStateChanged() {}
};

// One display row as the widget paints it: the line and which of its rows, the display column
// drawn at the left of the text area, and the cells from `cells.firstColumn` on.
struct DisplayRow {
    int line = 0;
    int subRow = 0;
    int originColumn = 0;
    DisplayLine cells;
};

class CTextView final : public DocObserver {
public:
    // `prefs` nullptr: the program's preferences. The view registers with the document.
    explicit CTextView(CTextDoc& doc, CPreferences* prefs = nullptr);
    ~CTextView() override;
    CTextView(const CTextView&) = delete;
    CTextView& operator=(const CTextView&) = delete;

    CTextDoc& Document() const { return m_doc; }
    const LineBuffer& Buffer() const;
    CPreferences& Preferences() const { return *m_prefs; }
    ColouringEngine& Engine() const;
    void SetHost(TextViewHost* host) { m_host = host; }
    // What the editing commands remember for this view between commands.
    ViewEditState& EditState() { return m_editState; }
    const ViewEditState& EditState() const { return m_editState; }
    int TabSize() const;

    // ---- Caret and selection ----------------------------------------------------------------
    TEXTPOS Anchor() const { return m_anchor; }
    TEXTPOS Cursor() const { return m_cursor; }
    // The normalised range between anchor and cursor.
    TEXTRANGE Selection() const;
    bool HasSelection() const { return m_anchor != m_cursor; }
    // Moves the cursor (clamped to the document); without `extend` the anchor follows it.
    void SetCursor(TEXTPOS pos, bool extend = false);
    void SetSelection(TEXTPOS anchor, TEXTPOS cursor);
    bool IsOverwrite() const { return m_overwrite; }
    void SetOverwrite(bool overwrite);
    void ToggleInsertMode() { SetOverwrite(!m_overwrite); }

    // ---- What is shown ----------------------------------------------------------------------
    bool ShowInvisibles() const { return m_showInvisibles; }
    void SetShowInvisibles(bool on);
    bool LineWrap() const { return m_lineWrap; }
    void SetLineWrap(bool on);
    bool SelMargin() const { return m_selMargin; }
    void SetSelMargin(bool on);
    bool LineNumbers() const { return m_lineNumbers; }
    void SetLineNumbers(bool on);
    const DisplayOptions& Options() const { return m_options; }
    // Sorted by start (searches add them in order; others are sorted here). They follow edits:
    // a range after the change moves with the text, a range the change touches is dropped.
    const std::vector<TEXTRANGE>& FoundRanges() const { return m_found; }
    void SetFoundRanges(std::vector<TEXTRANGE> ranges);
    void ClearFoundRanges() { SetFoundRanges({}); }
    // Two highlight ranges, index 0 or 1; an empty range highlights nothing.
    TEXTRANGE Highlight(int index) const { return m_highlights[index & 1]; }
    void SetHighlight(int index, TEXTRANGE range);

    // ---- Metrics ----------------------------------------------------------------------------
    // From the view font (or the printer's): cell width is the average character width, row
    // height the font's height.
    void SetCharMetrics(int cellWidth, int rowHeight);
    void SetClientSize(int width, int height);
    int CellWidth() const { return m_cellWidth; }
    int RowHeight() const { return m_rowHeight; }
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    // 19 pixels of selection margin and the line-number cells, each when on.
    int MarginWidth() const;
    // The cells of the line numbers: 6, or more for a file whose numbers need more digits (one
    // cell stays free before the text).
    int LineNumberCells() const;
    int SelMarginWidth() const { return m_selMargin ? kSelMarginPixels : 0; }
    // Whole cells between the margin and the right edge, minus 2.
    int VisibleColumns() const;
    // Whole rows in the window (at least 1).
    int RowsShown() const;

    // ---- Rows and viewport ------------------------------------------------------------------
    // The number of display rows: the line count without wrap.
    int RowCount() const;
    int RowsOfLine(int line) const;
    int RowOfLine(int line) const;
    int LineOfRow(int row, int* subRow = nullptr) const;
    int FirstRow() const { return m_firstRow; }
    int FirstLine() const { return LineOfRow(m_firstRow); }
    // The display column at the left edge of the text (always 0 with wrap).
    int FirstColumn() const { return m_firstColumn; }
    // The first row that can be at the top: the last screenful ends with the last row.
    int MaxFirstRow() const;
    // The widest line in display columns, as far as known (for the horizontal scroll range).
    int HorizontalExtent() const;
    void ScrollToRow(int row);
    void ScrollRows(int delta) { ScrollToRow(m_firstRow + delta); }
    void ScrollToColumn(int column);
    // Scrolls as little as needed to bring the cursor into the window.
    void EnsureCursorVisible();
    bool IsCursorVisible() const;

    // ---- Positions, rows and pixels ---------------------------------------------------------
    // DisplayColumn and CharColumn (TabLayout.h) of a line of the document; a long line is not
    // walked for them (its tabs are kept, see LineColumns).
    int DisplayColumnOf(int line, int col) const;
    int CharColumnOf(int line, int display) const;
    // With line wrap, display columns of a line and its wrapped columns (WrapColumns.h) convert
    // both ways; without it, or where nothing moves to a new row, they are the same.
    int WrappedColumnOf(int line, int display) const;
    int UnwrappedColumnOf(int line, int wrapped) const;
    // Lines of at least this many bytes are kept that way, and laid out a window's width at a
    // time (tests make it small to check that against laying the line out whole).
    static int LongLineLength();
    static void SetLongLineLength(int bytes);

    struct RowColumn {
        int row = 0;    // display row
        int column = 0; // display column counted from the start of that row
    };
    RowColumn PositionToRowColumn(TEXTPOS pos) const;
    // The character position shown at a display row and a column counted from that row's start.
    TEXTPOS RowColumnToPosition(int row, int column) const;
    // The position nearest the point (window pixels): a click right of a character's middle
    // goes after it; the margin gives column 0.
    TEXTPOS PositionAtPoint(int x, int y) const;
    // Top-left pixel of the cell of the position (the caret's place).
    void PositionToPoint(TEXTPOS pos, int* x, int* y) const;

    // ---- Mouse selection --------------------------------------------------------------------
    // A click in the text places the cursor (Shift: extends); a click in the margin selects
    // the line. Answers whether the click was in the margin.
    bool ClickAt(int x, int y, bool extend);
    // Dragging extends from the anchor; in line mode (started in the margin) by whole lines.
    void DragTo(int x, int y);
    // Selects the word (or run of blanks, or one other character) at the point.
    void SelectWordAt(int x, int y);
    void SelectWordAt(TEXTPOS pos);

    // ---- Layout -----------------------------------------------------------------------------
    // The cells of a whole line; `printing` shows no selection, found text or highlights.
    DisplayLine BuildDisplayLine(int line, bool printing = false);
    // The cells of one display row as far as the window shows them.
    void BuildDisplayRow(int row, DisplayRow& out);

    // ---- Status -----------------------------------------------------------------------------
    // "Ln %s/%s, Col %s" with digit grouping.
    std::string StatusText() const;
    // "INS" or "OVR".
    const char* ModeText() const { return m_overwrite ? "OVR" : "INS"; }

    // The view was activated: asks the document to look at its file on disk. Answers whether
    // the file had changed; a check asked for while one is showing its question does nothing.
    bool CheckForExternalChange();

    void OnUpdate(CTextDoc& doc, const ViewUpdate& update) override;

    static constexpr int kSelMarginPixels = 19;
    static constexpr int kLineNumberCells = 6;

private:
    // Takes the preferences; after the first time (hint 1) the line wrap, the invisibles, word
    // wrap and the document's tab size change only where the preference itself changed, so that
    // a window's own choice survives an apply of other preferences.
    void ReadPreferences(bool initial);
    void UpdateLineNumberCells();
    void OnTextChanged(const ChangeRecord& change);
    TEXTPOS FollowChange(TEXTPOS pos, const ChangeRecord& change, int lineDelta) const;
    // How a change record moved the text: one insertion at its start, one deletion there, or
    // (neither) several edits merged into one record; and how many lines it added.
    struct ChangeShape {
        int lineDelta = 0;
        bool insertion = false;
        bool deletion = false;
    };
    static ChangeShape ShapeOf(const ChangeRecord& change, int lineDelta);
    void FollowFoundRanges(const ChangeRecord& change, const ChangeShape& shape);
    void FollowLineColumns(const ChangeRecord& change, const ChangeShape& shape);
    const LineColumns* ColumnsOf(int line) const;
    // Whether a wide character of the line may move to the next row at `columns`.
    bool MayMoveWide(int line, int width, int columns) const;
    // The line's width in wrapped columns at the wrap map's column count.
    int WrappedWidthOf(int line) const;
    void NoteFoundRanges();
    void RememberLineLengths();
    void ClampPositions();
    void RebuildWrap(int fromLine);
    void InvalidateLines(int firstLine, int lastLine);
    void InvalidateSelection(TEXTRANGE before, TEXTRANGE after);
    void NotifyScroll();
    void NotifyCaret();
    // `chars` (character columns) limits the text and colours taken to a stretch of the line.
    void PrepareLine(int line, bool printing, DisplayLineInput& input, ColumnSpan chars = {0, INT_MAX});
    TEXTPOS ClampedPosition(TEXTPOS pos) const;

    CTextDoc& m_doc;
    CPreferences* m_prefs;
    TextViewHost* m_host = nullptr;
    ViewEditState m_editState;

    TEXTPOS m_anchor;
    TEXTPOS m_cursor;
    bool m_overwrite = false;
    bool m_showInvisibles = false;
    bool m_lineWrap = false;
    bool m_selMargin = true;
    bool m_lineNumbers = false;
    int m_lineNumberCells = kLineNumberCells;
    // The preferences as last taken, to tell which ones an apply changed.
    bool m_takenLineWrap = false;
    bool m_takenShowInvisibles = false;
    int m_takenTabSize = 0;
    bool m_lineDrag = false;
    int m_lineDragLine = 0;
    DisplayOptions m_options;
    std::vector<TEXTRANGE> m_found;
    int m_foundMaxSpan = 0;              // the most lines one found range spans
    std::vector<int> m_foundLineLengths; // the length of each found range's first line
    std::array<TEXTRANGE, 2> m_highlights{};

    int m_cellWidth = 8;
    int m_rowHeight = 16;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_firstRow = 0;
    int m_firstColumn = 0;
    WrapMap m_wrap;
    int m_wrapColumns = 0; // the visible columns the wrap map was built for

    // What the view knew before a change: the line count and the lengths of the caret's lines.
    int m_lineCount = 0;
    int m_anchorLineLength = 0;
    int m_cursorLineLength = 0;

    // The tab layout of the long lines used last, most recent first.
    struct LongLineColumns {
        int line = 0;
        LineColumns columns;
    };
    mutable std::vector<LongLineColumns> m_longLines;
    static constexpr size_t kLongLinesKept = 16;

    // Reused by the layout so that painting does not allocate.
    ColourRunList m_runs;
    std::vector<ColumnSpan> m_foundSpans;
    std::vector<ColumnSpan> m_highlightSpans;
};

} // namespace korv
