// Where the rows of a wrapped line break. A line is cut every `columns` cells, except that a
// character two cells wide (an East Asian wide character, or a byte shown in hex) that would
// straddle the edge moves whole to the next row, leaving the row's last cell empty. Positions
// on a wrapped line are then counted in wrapped columns: display columns plus the empty cells
// before them, so that row k of a line holds wrapped columns [k * columns, (k + 1) * columns).
#pragma once

#include "platform/TextEncoding.h"

#include <string_view>

namespace korv {

// The wrapped column of display column `display` of the line (past the end, every empty cell
// of the line is counted). Equal to `display` when no character moves: Windows-1252, a line of
// one-cell characters, or fewer than two columns (where a wide character cannot fit anyway).
int WrappedColumn(std::string_view text, int display, int tabSize, TextEncoding encoding, int columns);
// The display column at wrapped column `wrapped`; an empty cell at the end of a row answers the
// column of the character moved to the next row.
int UnwrappedColumn(std::string_view text, int wrapped, int tabSize, TextEncoding encoding, int columns);

} // namespace korv
