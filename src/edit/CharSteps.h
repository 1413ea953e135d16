// How the caret and the single-character deletions step through a line: by bytes in a
// Windows-1252 document, by whole characters in a UTF-8 one (a character with the combining
// marks after it; a byte that is not valid UTF-8 is a character of its own).
#pragma once

#include "platform/TextEncoding.h"

#include <string_view>

namespace korv {

// The column after the character at `col` (at most the line's length).
int NextCharColumn(std::string_view text, int col, TextEncoding encoding);
// The column of the character before `col` (at least 0).
int PreviousCharColumn(std::string_view text, int col, TextEncoding encoding);
// The column `count` characters on from `col` (at most the line's length).
int CharsForward(std::string_view text, int col, int count, TextEncoding encoding);
// The characters of a text, as the caret counts them.
int CharCount(std::string_view text, TextEncoding encoding);

} // namespace korv
