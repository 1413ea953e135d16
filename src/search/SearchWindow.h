// A stretch of a document's text copied into one reusable block, line ends written as "\n", so
// that a search runs over megabytes at a time instead of one call per line; maps offsets in the
// block back to positions.
#pragma once

#include "document/TextPos.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace korv {

class LineBuffer;

class SearchWindow {
public:
    // Copies the text from `from` towards `limit` (not beyond it): whole lines while the block
    // is below `target` bytes, a line longer than that in pieces. With `fold`, ASCII letters
    // are lower-cased as they are copied. Both positions must be valid, from <= limit.
    void Fill(const LineBuffer& buffer, TEXTPOS from, TEXTPOS limit, size_t target, bool fold);

    const char* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    TEXTPOS Start() const { return m_start; }
    // The position just after the last byte copied.
    TEXTPOS End() const { return m_end; }
    // The block reaches the limit it was filled towards.
    bool AtLimit() const { return m_atLimit; }
    bool IsEmpty() const { return !m_filled; }
    void Reset() { m_filled = false; }

    // Offset 0..Size(); the offset of a "\n" is the end of its line.
    TEXTPOS PositionAt(size_t offset) const;
    // The offset of a position inside the block (Start() <= pos <= End()).
    size_t OffsetOf(TEXTPOS pos) const;
    bool Contains(TEXTPOS pos) const { return m_filled && m_start <= pos && pos <= m_end; }

private:
    void Reserve(size_t size);
    size_t PieceOfOffset(size_t offset) const;
    size_t PieceOfPosition(TEXTPOS pos) const;

    struct Piece {
        size_t offset;
        int line;
        int col;
    };
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
    std::vector<Piece> m_pieces;
    mutable size_t m_hint = 0;
    TEXTPOS m_start;
    TEXTPOS m_end;
    bool m_atLimit = false;
    bool m_filled = false;
};

} // namespace korv
