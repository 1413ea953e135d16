// Positions and ranges in a document's text: zero-based line and column (a column is a byte
// index into the line).
#pragma once

#include <compare>
#include <cstdint>

namespace korv {

struct TEXTPOS {
    int32_t line = 0;
    int32_t col = 0;

    auto operator<=>(const TEXTPOS&) const = default;
};

struct TEXTRANGE {
    TEXTPOS start;
    TEXTPOS end;

    bool operator==(const TEXTRANGE&) const = default;

    bool IsEmpty() const { return start == end; }
    // Swaps the ends when the start lies after the end.
    void Normalise();
    TEXTRANGE Normalised() const;
    // Half-open on columns: the end position itself is outside. Works on the normalised range.
    bool Contains(TEXTPOS pos) const;
};

} // namespace korv
