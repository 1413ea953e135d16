/*
 * Keeps the wrapped-row count of each line in m_rows, plus running row totals per block of 1024
 * lines in m_blockStart. Rebuild, UpdateLines and SpliceLines first bring m_rows into line with
 * the buffer, then call SumBlocksFrom to redo the totals from the first block that changed. Blocks
 * before that one keep their totals. RowOfLine and LineOfRow then cost one block of lines each,
 * plus a binary search over the totals for LineOfRow.
 */
#include "view/WrapMap.h"

#include "document/LineBuffer.h"
#include "platform/Assert.h"
#include "view/TabLayout.h"

#include <algorithm>
#include <climits>

namespace korv {

int WrapMap::RowsForWidth(int width, int visibleColumns) {
    if (visibleColumns < 1 || width <= 0)
        return 1;
    // Rounds up, so a width of 0 or less still gets one row. Example with 80 columns: width 80
    // gives 1 row, width 81 gives 2.
    return (width - 1) / visibleColumns + 1;
}

int WrapMap::Width(const LineBuffer& buffer, int tabSize, int line) const {
    // Without a width source the line is measured as Windows-1252, so every byte other than a tab
    // takes one column, even in a UTF-8 document.
    return m_widthOf ? m_widthOf(line) : DisplayWidth(buffer.LineText(line), tabSize, TextEncoding::Cp1252);
}

void WrapMap::Recount(const LineBuffer& buffer, int tabSize, int visibleColumns, int first, int last) {
    for (int line = first; line <= last; ++line)
        m_rows[line] = RowsForWidth(Width(buffer, tabSize, line), visibleColumns);
}

void WrapMap::SumBlocksFrom(int block) {
    const int lines = LineCount();
    // Rounds up: 1025 lines make 2 blocks.
    const int blocks = (lines + (1 << kBlockShift) - 1) >> kBlockShift;
    m_blockStart.resize(static_cast<size_t>(blocks) + 1);
    block = std::clamp(block, 0, blocks);
    // Starts from m_blockStart[block] as it stands, so every earlier block's total must already be
    // right.
    for (int b = block; b < blocks; ++b) {
        const int first = b << kBlockShift;
        const int last = std::min(lines, first + (1 << kBlockShift));
        int64_t sum = 0;
        for (int line = first; line < last; ++line)
            sum += m_rows[line];
        m_blockStart[b + 1] = m_blockStart[b] + sum;
    }
    // One entry per block and the total; a total counts at least a row per line.
    KORV_ASSERT(m_blockStart.size() == static_cast<size_t>(blocks) + 1 && m_blockStart.front() == 0);
    KORV_ASSERT(m_blockStart.back() >= lines);
}

void WrapMap::Rebuild(const LineBuffer& buffer, int tabSize, int visibleColumns, int fromLine) {
    const int lines = buffer.LineCount();
    // Lines above fromLine keep their old counts, so fromLine may not pass the old line count.
    // Those lines must have existed before the resize.
    fromLine = std::clamp(fromLine, 0, std::min(lines, LineCount()));
    m_rows.resize(static_cast<size_t>(lines));
    Recount(buffer, tabSize, visibleColumns, fromLine, lines - 1);
    SumBlocksFrom(fromLine >> kBlockShift);
    KORV_ASSERT(LineCount() == buffer.LineCount());
}

bool WrapMap::UpdateLines(const LineBuffer& buffer, int tabSize, int visibleColumns, int first, int last) {
    if (buffer.LineCount() != LineCount()) {
        Rebuild(buffer, tabSize, visibleColumns, first);
        return true;
    }
    first = std::max(first, 0);
    last = std::min(last, LineCount() - 1);
    if (first > last)
        return false;
    bool moved = false;
    for (int line = first; line <= last; ++line) {
        const int rows = RowsForWidth(Width(buffer, tabSize, line), visibleColumns);
        // Every line in the range is still stored, even after one is found to have changed.
        moved = moved || rows != m_rows[line];
        m_rows[line] = rows;
    }
    if (moved)
        SumBlocksFrom(first >> kBlockShift);
    // Lines whose row count stayed leave the totals alone: the block they sit in still adds up.
    KORV_ASSERT(m_blockStart[(first >> kBlockShift) + 1] - m_blockStart[first >> kBlockShift] ==
                BlockSum(first >> kBlockShift));
    return moved;
}

void WrapMap::SpliceLines(const LineBuffer& buffer, int tabSize, int visibleColumns, int after, int count,
                          int first, int last) {
    // Lines are spliced in right after `after`; the clamp keeps the splice point inside the map.
    const int at = std::clamp(after + 1, 0, LineCount());
    if (count > 0) {
        // A placeholder of one row keeps the at-least-one-row rule until these lines are counted.
        // The caller's first..last range is expected to cover them.
        m_rows.insert(m_rows.begin() + at, static_cast<size_t>(count), 1);
    } else if (count < 0) {
        const int end = std::min(LineCount(), at - count);
        m_rows.erase(m_rows.begin() + at, m_rows.begin() + end);
    }
    if (LineCount() != buffer.LineCount()) {
        // The splice did not match the buffer, so the map falls back to counting every line from
        // the change down.
        Rebuild(buffer, tabSize, visibleColumns, std::min(first, at));
        return;
    }
    first = std::max(first, 0);
    last = std::min(last, LineCount() - 1);
    if (first <= last)
        Recount(buffer, tabSize, visibleColumns, first, last);
    // The totals of every block from the splice point on have moved, even where no line in them
    // was recounted.
    SumBlocksFrom(std::min(first, at) >> kBlockShift);
    KORV_ASSERT(LineCount() == buffer.LineCount());
}

int64_t WrapMap::BlockSum(int block) const {
    const int first = block << kBlockShift;
    const int last = std::min(LineCount(), first + (1 << kBlockShift));
    int64_t sum = 0;
    for (int line = first; line < last; ++line)
        sum += m_rows[line];
    return sum;
}

void WrapMap::CheckInvariants() const {
    const int lines = LineCount();
    const int blocks = (lines + (1 << kBlockShift) - 1) >> kBlockShift;
    KORV_ASSERT(m_blockStart.size() == static_cast<size_t>(blocks) + 1 && m_blockStart.front() == 0);
    for (int line = 0; line < lines; ++line)
        KORV_ASSERT(m_rows[line] >= 1);
    for (int b = 0; b < blocks; ++b)
        KORV_ASSERT(m_blockStart[b + 1] - m_blockStart[b] == BlockSum(b));
}

void WrapMap::Clear() {
    m_rows.clear();
    m_blockStart.assign(1, 0);
}

int WrapMap::RowCount() const {
    // Totals are 64-bit, so a document with more than INT_MAX rows answers INT_MAX.
    return static_cast<int>(std::min<int64_t>(m_blockStart.back(), INT_MAX));
}

int WrapMap::RowsOfLine(int line) const {
    return line >= 0 && line < LineCount() ? m_rows[line] : 1;
}

int WrapMap::RowOfLine(int line) const {
    if (line <= 0)
        return 0;
    if (line >= LineCount())
        return RowCount();
    const int block = line >> kBlockShift;
    int64_t row = m_blockStart[block];
    for (int i = block << kBlockShift; i < line; ++i)
        row += m_rows[i];
    return static_cast<int>(std::min<int64_t>(row, INT_MAX));
}

int WrapMap::LineOfRow(int row, int* subRow) const {
    int sub = 0;
    int line = 0;
    if (LineCount() == 0) {
        line = 0;
    } else if (row < 0) {
        line = 0;
    } else if (row >= m_blockStart.back()) {
        line = LineCount() - 1;
        sub = m_rows[line] - 1;
    } else {
        // The last block that starts at or before the row.
        auto it = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), static_cast<int64_t>(row));
        const int block = static_cast<int>(it - m_blockStart.begin()) - 1;
        int64_t first = m_blockStart[block];
        line = block << kBlockShift;
        while (line + 1 < LineCount() && first + m_rows[line] <= row)
            first += m_rows[line++];
        sub = static_cast<int>(row - first);
    }
    if (subRow)
        *subRow = sub;
    return line;
}

} // namespace korv
