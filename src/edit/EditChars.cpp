/*
 * Classifies characters and changes case for the editing commands, byte by byte in Windows-1252
 * documents and per code point in UTF-8 ones. OtherCase is the only Windows-1252 case table: the
 * letter tests, ToUpperChar, ToLowerChar and the byte branch of ToggleCaseText are all derived
 * from it, so a byte counts as a letter only if it has a partner. The UTF-8 branches go through
 * MapUtf8 with the code-point case functions.
 */
#include "edit/EditChars.h"

#include "platform/UnicodeTables.h"
#include "platform/Utf8.h"
#include "syntax/CLanguage.h"
#include "syntax/WordChars.h"

namespace korv {

namespace {

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// The Windows-1252 letters outside ASCII that have the other case: the Latin-1 block (but the
// multiplication and division signs) and the four pairs placed among the 0x80 characters.
int OtherCase(unsigned char b) {
    if (b >= 'A' && b <= 'Z')
        return b + 32;
    if (b >= 'a' && b <= 'z')
        return b - 32;
    // Each byte in these two ranges pairs with one 32 apart: 0xC9 gives 0xE9, and 0xE9 gives 0xC9.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return b + 32;
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return b - 32;
    switch (b) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        // The 0x80-range pairs are 16 apart (0x8A with 0x9A), except for 0x9F, which pairs with
        // 0xFF.
        return b + 16;
    case 0x9A:
    case 0x9C:
    case 0x9E:
        return b - 16;
    case 0x9F:
        return 0xFF;
    case 0xFF:
        return 0x9F;
    default:
        // A result of -1 means the byte has no other case; every letter test treats that as "not a
        // letter".
        return -1;
    }
}

} // namespace

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t';
}

bool IsPunctChar(char c) {
    const unsigned char b = Byte(c);
    // Only printable ASCII from 33 to 126 can count, minus digits, letters and "_"; bytes from
    // 0x80 up never do.
    return b > 32 && b < 127 && c != '_' && !(b >= '0' && b <= '9') && !(b >= 'A' && b <= 'Z') &&
           !(b >= 'a' && b <= 'z');
}

bool IsWordCharFor(const CLanguage* language, char c) {
    // When a language is set, it alone decides which characters are word characters.
    if (language)
        return language->IsWordChar(c);
    const unsigned char b = Byte(c);
    return c == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool IsUpperLetter(char c) {
    const unsigned char b = Byte(c);
    if (OtherCase(b) < 0)
        return false;
    // The upper member of each pair is the one OtherCase maps upward by +32 or +16, plus 0x9F.
    return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE) || b == 0x8A || b == 0x8C || b == 0x8E ||
           b == 0x9F;
}

bool IsLowerLetter(char c) {
    return OtherCase(Byte(c)) >= 0 && !IsUpperLetter(c);
}

char ToUpperChar(char c) {
    return IsLowerLetter(c) ? static_cast<char>(OtherCase(Byte(c))) : c;
}

char ToLowerChar(char c) {
    return IsUpperLetter(c) ? static_cast<char>(OtherCase(Byte(c))) : c;
}

bool IsWordCharAt(const CLanguage* language, std::string_view text, int col, TextEncoding encoding) {
    return IsWordCharacterAt(language, text, static_cast<size_t>(col), encoding);
}

bool IsPunctCharAt(std::string_view text, int col, TextEncoding encoding) {
    const char c = text[static_cast<size_t>(col)];
    // ASCII bytes are decided without decoding.
    if (Byte(c) < 0x80)
        return IsPunctChar(c);
    const char32_t cp = CharacterAt(text, static_cast<size_t>(col), encoding);
    if (cp == kNotACharacter)
        return true;
    // Unicode space characters, such as U+00A0 and U+2000 to U+200A, are neither punctuation nor
    // word characters.
    const bool space = cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
                       cp == 0x205F || cp == 0x3000;
    return !space && !IsWordCodePoint(cp);
}

namespace {

// Each character of a UTF-8 text through `change`; bytes that are not valid UTF-8 stay.
template <typename Change> std::string MapUtf8(std::string_view text, Change change) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Char c = DecodeUtf8At(text, at);
        if (c.valid)
            AppendUtf8(out, change(c.cp));
        else
            out += text[at];
        // The position advances by the length the decoder reports, valid or not.
        at += static_cast<size_t>(c.length);
    }
    return out;
}

} // namespace

std::string UpperText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return MapUtf8(text, UpperCodePoint);
    std::string out(text);
    for (char& c : out)
        c = ToUpperChar(c);
    return out;
}

std::string LowerText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return MapUtf8(text, LowerCodePoint);
    std::string out(text);
    for (char& c : out)
        c = ToLowerChar(c);
    return out;
}

std::string CapitaliseText(std::string_view text, TextEncoding encoding) {
    bool start = true;
    if (encoding == TextEncoding::Utf8) {
        return MapUtf8(text, [&start](char32_t cp) {
            const char32_t out = start ? UpperCodePoint(cp) : LowerCodePoint(cp);
            // The flag comes from the input character, so only a character that follows white
            // space (or the text's start) is raised. "hello WORLD" becomes "Hello World".
            start = cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n';
            return out;
        });
    }
    std::string out(text);
    for (char& c : out) {
        c = start ? ToUpperChar(c) : ToLowerChar(c);
        // The test reads the converted byte; case changes never produce or remove a blank, so the
        // result is the same as testing the input.
        start = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }
    return out;
}

std::string ToggleCaseText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return MapUtf8(text, [](char32_t cp) {
            const char32_t upper = UpperCodePoint(cp);
            // A character that upper-casing changes must be lower case, so it is raised; any other
            // character is lowered, which leaves it unchanged if it has no case.
            return upper != cp ? upper : LowerCodePoint(cp);
        });
    }
    std::string out(text);
    for (char& c : out) {
        // The byte branch flips each cased byte directly through the pair table.
        const int other = OtherCase(Byte(c));
        if (other >= 0)
            c = static_cast<char>(other);
    }
    return out;
}

} // namespace korv
