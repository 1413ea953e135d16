/*
 * Copies a stretch of a LineBuffer into one reusable byte block, joining lines with '\n' and
 * optionally lower-casing ASCII letters. Each run of copied text gets a Piece holding its block
 * offset, line and column. Fill must run before PositionAt and OffsetOf. Those two map between
 * offsets and positions by finding the Piece that covers the query: they first try up to eight
 * pieces from m_hint, then fall back to a binary search. The block only grows, so its memory is
 * reused from one fill to the next.
 */
#include "search/SearchWindow.h"

#include "document/LineBuffer.h"

#include <algorithm>
#include <cstring>

namespace korv {

namespace {

// Branch-free, so that the compiler turns it into vector code.
void CopyFolded(char* to, const char* from, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(from[i]);
        // Only 'A'..'Z' give c - 'A' below 26 as an unsigned byte; the 1 shifted by 5 adds 32,
        // turning 'A' (65) into 'a' (97), while every other byte, including those above 127, gets
        // 0 added.
        to[i] = static_cast<char>(c + ((static_cast<unsigned char>(c - 'A') < 26u) << 5));
    }
}

} // namespace

void SearchWindow::Reserve(size_t size) {
    if (size <= m_capacity)
        return;
    // Grows by at least half to keep refills cheap; for example, capacity 8000 asked for 9000
    // becomes 12000, and the bytes already held are copied across.
    const size_t capacity = std::max(size, m_capacity + m_capacity / 2);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (m_size)
        std::memcpy(grown.get(), m_data.get(), m_size);
    m_data = std::move(grown);
    m_capacity = capacity;
}

void SearchWindow::Fill(const LineBuffer& buffer, TEXTPOS from, TEXTPOS limit, size_t target, bool fold) {
    target = std::max<size_t>(target, 1);
    m_size = 0;
    m_hint = 0;
    m_pieces.clear();
    m_start = from;
    m_filled = true;
    TEXTPOS pos = from;
    // The spare 4096 bytes cover most lines that end past the target; Reserve at each piece still
    // grows the block if needed.
    Reserve(target + 4096);
    while (true) {
        if (pos >= limit) {
            m_atLimit = true;
            break;
        }
        const std::string_view line = buffer.LineText(pos.line);
        const size_t lineEnd = pos.line == limit.line ? static_cast<size_t>(limit.col) : line.size();
        // A column past the line's end is clamped, so take becomes 0 instead of reading outside
        // the line.
        const size_t from_col = std::min(static_cast<size_t>(pos.col), line.size());
        size_t take = lineEnd > from_col ? lineEnd - from_col : 0;
        // A line far longer than the block is copied a piece at a time.
        const size_t room = target > m_size ? target - m_size : 0;
        bool cut = false;
        // With target 1000 and 900 bytes held, room is 100: a 700-byte rest exceeds 600 and is cut
        // to 100 bytes, while a 500-byte rest is taken whole. At least one byte is always taken,
        // so each fill moves forward.
        if (take > room + target / 2) {
            take = std::max<size_t>(room, 1);
            cut = true;
        }
        // A '\n' follows only a line copied to its end whose successor is still before the limit's
        // line.
        const bool withEnd = !cut && pos.line < limit.line;
        // The extra byte is for the '\n' written below.
        Reserve(m_size + take + 1);
        // The first piece always has offset 0, and pieces are appended in rising offset and
        // position, which both upper_bound searches rely on.
        m_pieces.push_back({m_size, pos.line, static_cast<int>(from_col)});
        if (fold)
            CopyFolded(m_data.get() + m_size, line.data() + from_col, take);
        else if (take)
            std::memcpy(m_data.get() + m_size, line.data() + from_col, take);
        m_size += take;
        if (cut) {
            pos.col = static_cast<int>(from_col + take);
            m_atLimit = false;
            break;
        }
        if (!withEnd) {
            pos.col = static_cast<int>(from_col + take);
            m_atLimit = true;
            break;
        }
        m_data[m_size++] = '\n';
        pos = {pos.line + 1, 0};
        // The target is checked only after a whole line, so a block ends on a line boundary unless
        // it was cut.
        if (m_size >= target) {
            // For example, a limit at column 0 of the next line counts as reached.
            m_atLimit = pos >= limit;
            break;
        }
    }
    m_end = pos;
}

// Searches ask about nearby places one after another: the piece found last is tried first.
size_t SearchWindow::PieceOfOffset(size_t offset) const {
    const size_t count = m_pieces.size();
    for (size_t i = m_hint; i < count && i < m_hint + 8; ++i) {
        if (m_pieces[i].offset <= offset && (i + 1 == count || offset < m_pieces[i + 1].offset))
            return m_hint = i;
    }
    // The first piece starts at offset 0, so upper_bound never returns begin() and prev is the
    // covering piece.
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), offset,
                               [](size_t value, const Piece& piece) { return value < piece.offset; });
    return m_hint = static_cast<size_t>(std::prev(it) - m_pieces.begin());
}

size_t SearchWindow::PieceOfPosition(TEXTPOS pos) const {
    const size_t count = m_pieces.size();
    auto startOf = [this](size_t i) { return TEXTPOS{m_pieces[i].line, m_pieces[i].col}; };
    for (size_t i = m_hint; i < count && i < m_hint + 8; ++i) {
        if (startOf(i) <= pos && (i + 1 == count || pos < startOf(i + 1)))
            return m_hint = i;
    }
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), pos, [](TEXTPOS value, const Piece& piece) {
        return value < TEXTPOS{piece.line, piece.col};
    });
    return m_hint = static_cast<size_t>(std::prev(it) - m_pieces.begin());
}

TEXTPOS SearchWindow::PositionAt(size_t offset) const {
    if (m_pieces.empty())
        return m_start;
    // The offset just past the last "\n" is the start of a line that is not in the block.
    if (offset >= m_size)
        return m_end;
    const Piece& piece = m_pieces[PieceOfOffset(offset)];
    return {piece.line, piece.col + static_cast<int>(offset - piece.offset)};
}

size_t SearchWindow::OffsetOf(TEXTPOS pos) const {
    if (pos >= m_end)
        return m_size;
    // This check keeps PieceOfPosition's prev away from begin().
    if (m_pieces.empty() || pos < TEXTPOS{m_pieces[0].line, m_pieces[0].col})
        return 0;
    const Piece& piece = m_pieces[PieceOfPosition(pos)];
    return piece.offset + static_cast<size_t>(pos.col - piece.col);
}

} // namespace korv
