// One cell of the fixed-pitch grid: the character it shows and the colour item it is drawn in.
// A wide character takes its cell and the tail cell after it; a byte that is not valid UTF-8
// shows as a marked hex cell (with its tail); a character with combining marks is a cluster
// whose characters are kept beside the line's cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korv {

enum CellKind : uint8_t {
    kCellChar = 0,     // `ch` is a Unicode character
    kCellWideTail = 1, // the right half of the wide character or hex byte before it
    kCellHexByte = 2,  // `ch` is a byte that is not valid UTF-8, shown in hex
    kCellCluster = 3,  // `ch` indexes DisplayLine::clusters: a character, its marks, then 0
};

struct DisplayCell {
    char32_t ch = ' ';
    uint8_t item = 0;
    uint8_t kind = kCellChar;

    bool operator==(const DisplayCell&) const = default;
};

// The cells of one line from display column `firstColumn` on (0 unless only part of the line was
// asked for).
struct DisplayLine {
    int firstColumn = 0;
    std::vector<DisplayCell> cells;
    std::u32string clusters;
};

} // namespace korv
