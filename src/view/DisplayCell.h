// One cell of the fixed-pitch grid: a byte of the editor's single-byte code page (Windows-1252)
// and the colour item it is drawn in.
#pragma once

#include <cstdint>
#include <vector>

namespace korv {

struct DisplayCell {
    uint8_t ch = ' ';
    uint8_t item = 0;

    bool operator==(const DisplayCell&) const = default;
};

// The cells of one line from display column `firstColumn` on (0 unless only part of the line was
// asked for).
struct DisplayLine {
    int firstColumn = 0;
    std::vector<DisplayCell> cells;
};

} // namespace korv
