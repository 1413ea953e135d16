// What the editor needs to know of a Unicode character beyond its bytes: how many cells of the
// fixed-pitch grid it takes, whether it belongs to a word, and its other case. From tables of our own, so
// that the answers do not depend on the machine's locale.
#pragma once

namespace korv {

// 2 for East Asian wide and fullwidth characters, 0 for combining marks and format characters
// (they join the character before them), 1 for every other character (controls included: the
// view shows them as a mark of one cell).
int CharWidth(char32_t cp);
// Letters, marks, digits and connectors of every script ("_" and the ASCII letters and digits
// included).
bool IsWordCodePoint(char32_t cp);
// The simple case mappings (one character to one character); a character without one answers
// itself.
char32_t UpperCodePoint(char32_t cp);
char32_t LowerCodePoint(char32_t cp);

} // namespace korv
