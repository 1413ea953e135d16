/*
 * Decodes the character at a byte offset and tests it against the word rule. ASCII bytes stand for
 * themselves in any encoding; above 0x7F, a text that is not UTF-8 maps the single byte through
 * Windows-1252, and UTF-8 decodes the whole sequence, giving its length, or kNotACharacter when it
 * is invalid, which IsWordCharacter never counts.
 */
#include "syntax/WordChars.h"

#include "platform/Cp1252.h"
#include "platform/UnicodeTables.h"
#include "platform/Utf8.h"
#include "syntax/CLanguage.h"

#include <algorithm>

namespace korv {

char32_t CharacterAt(std::string_view text, size_t at, TextEncoding encoding, int* length) {
    if (length)
        *length = 1;
    if (at >= text.size())
        return kNotACharacter;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return byte;
    if (encoding != TextEncoding::Utf8)
        return Cp1252ToUnicode(byte);
    const Utf8Char c = DecodeUtf8At(text, at);
    if (length)
        *length = c.length;
    return c.valid ? c.cp : kNotACharacter;
}

size_t PreviousCharacterStart(std::string_view text, size_t at, TextEncoding encoding) {
    if (at == 0)
        return 0;
    // An offset past the end steps back from the last byte.
    at = std::min(at, text.size());
    return encoding == TextEncoding::Utf8 ? Utf8CharStart(text, at - 1) : at - 1;
}

bool IsWordCharacter(const CLanguage* language, char32_t cp) {
    if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        if (language)
            return language->IsWordChar(c);
        return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    return cp != kNotACharacter && IsWordCodePoint(cp);
}

} // namespace korv
