// Windows-1252, the single-byte code page of documents that are not UTF-8: each byte's Unicode
// character and back.
#pragma once

#include <cstdint>

namespace korv {

// The character of a byte; the five bytes the code page leaves undefined answer their Latin-1
// control character.
char32_t Cp1252ToUnicode(uint8_t byte);
// The byte of a character, or -1 when the code page has none.
int UnicodeToCp1252(char32_t cp);

} // namespace korv
