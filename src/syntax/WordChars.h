// The one rule for which characters make up words, shared by word moves and deletes,
// double-click selection, word wrap while typing and the plain whole-word search: an ASCII
// character by the language's word characters (letters, digits and "_" without a language),
// any other character by the Unicode tables (letters, marks, digits and connectors of every
// script; symbols such as "€" are not). A Windows-1252 byte is taken as the character it stands
// for; a byte that is not valid UTF-8 is no word character.
#pragma once

#include "platform/TextEncoding.h"

#include <cstddef>
#include <string_view>

namespace korv {

class CLanguage;

// What a byte that is not valid UTF-8 reads as (a character no word holds).
constexpr char32_t kNotACharacter = U'\uFFFD';

// The character that starts at byte `at` of `text` in `encoding` (a whole character in UTF-8),
// and its length in bytes when `length` is given.
char32_t CharacterAt(std::string_view text, size_t at, TextEncoding encoding, int* length = nullptr);
// The start of the character that ends just before byte `at` (at > 0).
size_t PreviousCharacterStart(std::string_view text, size_t at, TextEncoding encoding);

bool IsWordCharacter(const CLanguage* language, char32_t cp);
inline bool IsWordCharacterAt(const CLanguage* language, std::string_view text, size_t at,
                              TextEncoding encoding) {
    return IsWordCharacter(language, CharacterAt(text, at, encoding));
}

} // namespace korv
