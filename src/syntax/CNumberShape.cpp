#include "syntax/CNumberShape.h"

namespace korv {

namespace {

// C's number patterns as read (anchored with a '^'): hexadecimal floating point, hexadecimal, binary, decimal
// floating point, decimal with an exponent, then integers (a quote may separate digits).
constexpr std::string_view kPatterns[] = {
    R"(^0[xX]([0-9a-fA-F]+('[0-9a-fA-F]+)*\.?([0-9a-fA-F]+('[0-9a-fA-F]+)*)?|\.[0-9a-fA-F]+('[0-9a-fA-F]+)*)[pP][-+]?[0-9]+[fFlL]?)",
    R"(^0[xX][0-9a-fA-F]+('[0-9a-fA-F]+)*[uUlL]*)",
    R"(^0[bB][01]+('[01]+)*[uUlL]*)",
    R"(^([0-9]+('[0-9]+)*\.([0-9]+('[0-9]+)*)?|\.[0-9]+('[0-9]+)*)([eE][-+]?[0-9]+)?[fFlL]?)",
    R"(^[0-9]+('[0-9]+)*[eE][-+]?[0-9]+[fFlL]?)",
    R"(^[0-9]+('[0-9]+)*[uUlL]*)",
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsIntegerSuffix(char c) {
    return c == 'u' || c == 'U' || c == 'l' || c == 'L';
}

// The end of the run of integer suffixes from `p`.
size_t SkipSuffixes(std::string_view text, size_t p) {
    while (p < text.size() && IsIntegerSuffix(text[p]))
        ++p;
    return p;
}

} // namespace

// The patterns are read caseless and multi-line, which changes nothing for these: they list every
// letter in both cases and hold no '$'.
bool CNumberShape::Fits(const std::vector<RegexPattern>& patterns) {
    if (patterns.size() != std::size(kPatterns))
        return false;
    for (size_t i = 0; i < patterns.size(); ++i)
        if (patterns[i].Text() != kPatterns[i] || patterns[i].Options() != (RegexDefault | RegexAnchored))
            return false;
    return true;
}

// Why the answers below are the patterns' (the first pattern that matches wins):
// - a '.' not followed by a digit: every pattern needs a digit first, or "0", or ".digit";
// - digits, then a byte that is no digit, quote, '.', 'e' or 'E' (nor 'x', 'X', 'b', 'B' after a
//   lone "0"): the hexadecimal and binary patterns need "0x"/"0b"; the floating-point ones need a
//   '.' or an exponent right after the digits (giving digits back leaves a digit there); so the
//   integer pattern decides: the digits and the suffixes after them;
// - "0x", hexadecimal digits, then a byte that is no hexadecimal digit, quote, '.', 'p' or 'P':
//   the hexadecimal floating point needs a '.' or a 'p' there, so the hexadecimal integer decides.
int CNumberShape::LengthAt(std::string_view text) {
    if (text.empty())
        return -1;
    const size_t n = text.size();
    if (text[0] == '.')
        return n < 2 || !IsDigit(text[1]) ? 0 : -1;
    if (!IsDigit(text[0]))
        return -1;
    if (text[0] == '0' && n > 1 && (text[1] == 'x' || text[1] == 'X')) {
        size_t p = 2;
        while (p < n && IsHexDigit(text[p]))
            ++p;
        if (p == 2)
            return -1;
        if (p < n && (text[p] == '\'' || text[p] == '.' || text[p] == 'p' || text[p] == 'P'))
            return -1;
        return static_cast<int>(SkipSuffixes(text, p));
    }
    size_t p = 1;
    while (p < n && IsDigit(text[p]))
        ++p;
    if (p < n) {
        const char next = text[p];
        if (next == '\'' || next == '.' || next == 'e' || next == 'E')
            return -1;
        if (p == 1 && text[0] == '0' && (next == 'b' || next == 'B'))
            return -1;
    }
    return static_cast<int>(SkipSuffixes(text, p));
}

} // namespace korv
