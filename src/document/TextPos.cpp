/*
 * Puts a range's ends in order and tests whether a position lies inside it, with the end excluded.
 */
#include "document/TextPos.h"

#include <utility>

namespace korv {

void TEXTRANGE::Normalise() {
    // Lines are compared first, then columns within the same line.
    if (start.line > end.line || (start.line == end.line && start.col > end.col))
        std::swap(start, end);
}

TEXTRANGE TEXTRANGE::Normalised() const {
    TEXTRANGE range = *this;
    range.Normalise();
    return range;
}

bool TEXTRANGE::Contains(TEXTPOS pos) const {
    const TEXTRANGE r = Normalised();
    if (pos.line < r.start.line || pos.line > r.end.line)
        return false;
    if (r.start.line == r.end.line)
        return pos.col >= r.start.col && pos.col < r.end.col;
    if (pos.line == r.start.line)
        return pos.col >= r.start.col;
    if (pos.line == r.end.line)
        return pos.col < r.end.col;
    return true;
}

} // namespace korv
