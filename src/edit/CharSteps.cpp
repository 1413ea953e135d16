/*
 * Steps the caret through a line's bytes. In a non-UTF-8 encoding each byte is one step; in UTF-8
 * each character is decoded and any zero-width marks after it are swallowed, so a base character
 * and its combining marks make one step. CharsForward and CharCount repeat NextCharColumn, and
 * PreviousCharColumn walks back over the same marks.
 */
#include "edit/CharSteps.h"

#include "platform/UnicodeTables.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace korv {

namespace {

// A combining mark (or other character of no width) at `col`: it belongs to the one before.
bool JoinsPrevious(std::string_view text, int col) {
    // Past the end of the text, or at an ASCII byte, nothing joins, so the decode is skipped.
    if (col >= static_cast<int>(text.size()) ||
        static_cast<unsigned char>(text[static_cast<size_t>(col)]) < 0x80)
        return false;
    const Utf8Char c = DecodeUtf8At(text, static_cast<size_t>(col));
    return c.valid && c.cp >= 0x300 && CharWidth(c.cp) == 0;
}

} // namespace

int NextCharColumn(std::string_view text, int col, TextEncoding encoding) {
    const int length = static_cast<int>(text.size());
    if (col >= length)
        return length;
    col = std::max(col, 0);
    if (encoding != TextEncoding::Utf8)
        return col + 1;
    // Example: 'e' followed by U+0301 (two bytes), starting at column 0. The first step reaches
    // column 1, the mark there joins, and the result is 3.
    col += DecodeUtf8At(text, static_cast<size_t>(col)).length;
    while (JoinsPrevious(text, col))
        col += DecodeUtf8At(text, static_cast<size_t>(col)).length;
    return col;
}

int PreviousCharColumn(std::string_view text, int col, TextEncoding encoding) {
    const int length = static_cast<int>(text.size());
    col = std::min(col, length);
    if (col <= 0)
        return 0;
    if (encoding != TextEncoding::Utf8)
        return col - 1;
    // Starts at the character that holds the byte before col, then backs over marks until it
    // reaches a base character or column 0.
    int at = static_cast<int>(Utf8CharStart(text, static_cast<size_t>(col - 1)));
    while (at > 0 && JoinsPrevious(text, at))
        at = static_cast<int>(Utf8CharStart(text, static_cast<size_t>(at - 1)));
    return at;
}

int CharsForward(std::string_view text, int col, int count, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf8)
        return std::min(static_cast<int>(text.size()), col + count);
    for (int i = 0; i < count && col < static_cast<int>(text.size()); ++i)
        col = NextCharColumn(text, col, encoding);
    return col;
}

int CharCount(std::string_view text, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf8)
        return static_cast<int>(text.size());
    int count = 0;
    // Counting NextCharColumn steps makes a base character and its marks count as one, so 'e'
    // followed by U+0301 counts 1 over 3 bytes.
    for (int col = 0; col < static_cast<int>(text.size()); col = NextCharColumn(text, col, encoding))
        ++count;
    return count;
}

} // namespace korv
