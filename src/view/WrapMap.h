// The display rows of a document shown with line wrap: how many rows each line takes and which
// line a row shows. Row counts are kept per line with running totals per block of lines, so that
// changing a line costs its own block, and finding a row costs a search over the blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace korv {

class LineBuffer;

class WrapMap {
public:
    // The rows of a line of the given display width: 1 when fewer than one column is visible.
    static int RowsForWidth(int width, int visibleColumns);

    // Recounts the rows of every line from `fromLine` down (the lines above are as they were),
    // and drops the rows of lines that no longer exist.
    void Rebuild(const LineBuffer& buffer, int tabSize, int visibleColumns, int fromLine = 0);
    // Recounts lines first..last only (their number did not change). Answers whether any of
    // them now takes a different number of rows (the rows below moved).
    bool UpdateLines(const LineBuffer& buffer, int tabSize, int visibleColumns, int first, int last);
    // Lines were inserted (count > 0) or removed (count < 0) right after line `after`; then
    // lines first..last are recounted. Cheaper than a rebuild: only the totals below move.
    void SpliceLines(const LineBuffer& buffer, int tabSize, int visibleColumns, int after, int count,
                     int first, int last);
    void Clear();
    // Where the display width of a line comes from (the view knows long lines without walking
    // them); by default the line's text is laid out with its tabs.
    // The display width of a line (without one, every byte but a tab takes one column).
    using WidthOf = std::function<int(int line)>;
    void SetWidthOf(WidthOf widthOf) { m_widthOf = std::move(widthOf); }

    int LineCount() const { return static_cast<int>(m_rows.size()); }
    int RowCount() const;
    int RowsOfLine(int line) const;
    // The first row of the line; the row count for a line past the end.
    int RowOfLine(int line) const;
    // The line that row shows and which of its rows it is; rows outside the map answer the
    // nearest line (its first or last row).
    int LineOfRow(int row, int* subRow = nullptr) const;

    // Sums every block again and compares with the kept totals (and each line has a row); a
    // difference aborts when assertions are on. Walks every line: for tests and fuzz targets.
    void CheckInvariants() const;

private:
    static constexpr int kBlockShift = 10;
    void Recount(const LineBuffer& buffer, int tabSize, int visibleColumns, int first, int last);
    void SumBlocksFrom(int block);
    // The rows of the lines of one block, counted line by line.
    int64_t BlockSum(int block) const;
    int Width(const LineBuffer& buffer, int tabSize, int line) const;

    std::vector<int32_t> m_rows;
    // m_blockStart[b] is the first row of block b; one more entry holds the total.
    std::vector<int64_t> m_blockStart{0};
    WidthOf m_widthOf;
};

} // namespace korv
