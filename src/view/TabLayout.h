// Tab expansion: how the bytes of a line map to display columns on the fixed-pitch grid. A tab
// advances to the next multiple of the tab size; every other byte takes one column.
#pragma once

#include <string_view>

namespace korv {

// A tab size below 1 (an unset or damaged setting) lays tabs out as one column.
inline int UsableTabSize(int tabSize) {
    return tabSize < 1 ? 1 : tabSize;
}

// The display column at which character column `col` starts; -1 (or any column past the end)
// answers the width of the whole line. Columns past the end count one each beyond it, so that a
// position in virtual space still has a column.
int DisplayColumn(std::string_view text, int col, int tabSize);
// The display width of the whole line.
inline int DisplayWidth(std::string_view text, int tabSize) {
    return DisplayColumn(text, -1, tabSize);
}
// The first character column whose display column reaches `displayCol`; a tab that spans it
// answers the tab's own column. Never beyond the line's length.
int CharColumn(std::string_view text, int displayCol, int tabSize);
// tab size - (display column of `col` mod tab size).
int SpacesToNextTabStop(std::string_view text, int col, int tabSize);

} // namespace korv
