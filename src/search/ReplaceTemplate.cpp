/*
 * Builds replacement text in two independent ways. ExpandReplaceTemplate walks a
 * regular-expression replacement once, left to right: it copies plain bytes, puts captured groups
 * in place of $& and $n, and turns each backslash escape into one byte. CasePatternOf sorts a
 * matched text into one of four case patterns, and ApplyCasePattern recases a replacement to fit
 * that pattern; KeepCase chains the two. The helpers below only know ASCII, so bytes beyond ASCII
 * are never counted as letters and are never recased.
 */
#include "search/ReplaceTemplate.h"

#include "platform/Format.h"

namespace korv {

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsLetter(char c) {
    return IsUpper(c) || IsLower(c);
}
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
char Upper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string ExpandReplaceTemplate(std::string_view text, const std::vector<std::string>& groups) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A '$' that is the last byte, or is followed by anything but '&' or a digit, is copied as
        // it is, and the byte after it is handled on its own.
        if (c == '$' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '&') {
                if (!groups.empty())
                    out += groups[0];
                i += 2;
                continue;
            }
            // Every digit in the run is read: with groups {whole, a, b}, "$12" reads 12, which is
            // past the last group, so nothing is inserted and both digits are used up.
            if (next >= '0' && next <= '9') {
                size_t j = i + 1;
                size_t number = 0;
                bool huge = false;
                for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
                    number = number * 10 + static_cast<size_t>(text[j] - '0');
                    // Once the number passes a million it is flagged and never used, so a long run
                    // of digits cannot wrap the size_t around into a valid index.
                    huge = huge || number > 1000000;
                }
                if (!huge && number < groups.size())
                    out += groups[number];
                i = j;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '0' || next == 'x') {
                // The digits after "\0" (octal) or "\x" (hexadecimal) give one byte.
                const int base = next == '0' ? 8 : 16;
                size_t j = i + 2;
                unsigned value = 0;
                size_t digits = 0;
                for (; j < text.size(); ++j) {
                    const int digit = HexValue(text[j]);
                    if (digit < 0 || digit >= base)
                        break;
                    value = value * base + static_cast<unsigned>(digit);
                    ++digits;
                    if (value >= 256)
                        break;
                }
                // Octal accepts zero digits, so "\0" on its own gives a zero byte, while hex needs
                // at least one digit. Reaching 256 ends the loop: "\x100" reads 1, then 16, then
                // 256, so only "x" is emitted and "100" follows as text.
                if (value < 256 && (base == 8 || digits > 0)) {
                    out += static_cast<char>(value);
                    i = j;
                } else {
                    out += next; // the 0 or x itself; the digits follow as text
                    i += 2;
                }
                continue;
            }
            // Each letter maps to the byte at the same index in kBytes. Any other escaped byte,
            // such as a backslash or '$', is copied literally.
            static constexpr char kLetters[] = "abefnrtv";
            static constexpr char kBytes[] = {0x07, 0x08, 0x1B, 0x0C, 0x0A, 0x0D, 0x09, 0x0B};
            bool escaped = false;
            for (int k = 0; k < 8; ++k) {
                if (next == kLetters[k]) {
                    out += kBytes[k];
                    escaped = true;
                    break;
                }
            }
            if (!escaped)
                out += next;
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

CasePattern CasePatternOf(std::string_view matched) {
    bool anyLetter = false, anyUpper = false, anyLower = false;
    for (char c : matched) {
        anyLetter = anyLetter || IsLetter(c);
        anyUpper = anyUpper || IsUpper(c);
        anyLower = anyLower || IsLower(c);
    }
    // A text without letters has no case to keep.
    if (!anyLetter)
        return CasePattern::AsTyped;
    // For example, "HELLO" is Upper, "hello" is Lower and "42" is AsTyped.
    if (!anyLower)
        return CasePattern::Upper;
    if (!anyUpper)
        return CasePattern::Lower;
    // Only a space separates words here: "Hello World" is Capitalised, while "hello World",
    // "McCoy" and "A1" are AsTyped, because some byte in each breaks the rule of upper at a word
    // start and lower elsewhere.
    bool capitalised = true;
    for (size_t i = 0; i < matched.size() && capitalised; ++i) {
        const char c = matched[i];
        if (c == ' ')
            continue;
        const bool wordStart = i == 0 || matched[i - 1] == ' ';
        capitalised = wordStart ? IsUpper(c) : IsLower(c);
    }
    return capitalised ? CasePattern::Capitalised : CasePattern::AsTyped;
}

std::string ApplyCasePattern(std::string_view replacement, CasePattern pattern) {
    std::string out(replacement);
    switch (pattern) {
    case CasePattern::Upper:
        for (char& c : out)
            c = Upper(c);
        break;
    case CasePattern::Lower:
        for (char& c : out)
            c = Lower(c);
        break;
    case CasePattern::Capitalised:
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = i == 0 || IsWhite(out[i - 1]) ? Upper(out[i]) : Lower(out[i]);
        break;
    case CasePattern::AsTyped:
        break;
    }
    return out;
}

} // namespace korv
