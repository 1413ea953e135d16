// Tab expansion and character widths: how the bytes of a line map to display columns on the
// fixed-pitch grid. A tab advances to the next multiple of the tab size. In Windows-1252 every
// other byte takes one column; in UTF-8 each character takes its width (two for East Asian wide
// characters, none for combining marks, two for a byte that is not valid UTF-8, shown in hex).
#pragma once

#include "platform/TextEncoding.h"
#include "platform/Utf8.h"

#include <string_view>

namespace korv {

// A tab size below 1 (an unset or damaged setting) lays tabs out as one column.
inline int UsableTabSize(int tabSize) {
    return tabSize < 1 ? 1 : tabSize;
}

// The columns a character of a UTF-8 line other than a tab takes.
int Utf8CellWidth(const Utf8Char& c);
// The same for the character at byte `at` of its line: a combining mark at the start of a line
// has no character to join, so it takes a cell of its own (drawn on a dotted circle).
inline int Utf8CellWidthAt(const Utf8Char& c, size_t at) {
    const int width = Utf8CellWidth(c);
    return width == 0 && at == 0 ? 1 : width;
}

// The display column at which character column `col` (a byte offset) starts; -1 (or any column
// past the end) answers the width of the whole line. Columns past the end count one each beyond
// it, so that a position in virtual space still has a column. A column inside a UTF-8 sequence
// answers the column of the character's start.
int DisplayColumn(std::string_view text, int col, int tabSize, TextEncoding encoding);
// The display width of the whole line.
inline int DisplayWidth(std::string_view text, int tabSize, TextEncoding encoding) {
    return DisplayColumn(text, -1, tabSize, encoding);
}
// The first character column whose display column reaches `displayCol`; a tab or wide
// character that spans it answers its own column, and a combining mark is never separated from
// the character before it. Never beyond the line's length.
int CharColumn(std::string_view text, int displayCol, int tabSize, TextEncoding encoding);
// tab size - (display column of `col` mod tab size).
int SpacesToNextTabStop(std::string_view text, int col, int tabSize, TextEncoding encoding);

// The display column after the bytes [from, to) of a UTF-8 line that start at display column
// `display` (`from` at a character's start; a character reaching past `to` is not counted).
int WalkUtf8Columns(std::string_view text, int from, int to, int display, int tabSize);
// CharColumn of a UTF-8 line from byte `from` (a character's start) at display column `display`.
int Utf8CharColumnFrom(std::string_view text, int from, int display, int displayCol, int tabSize);

} // namespace korv
