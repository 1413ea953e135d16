// sprintf of the macro language: each conversion against the C library's own, and the rules C
// does not have (missing arguments, values of another kind, unknown conversions, bounds).
#include "macro/MacroSprintf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace korv {
namespace {

#pragma clang diagnostic ignored "-Wformat-nonliteral"

template <typename... T> std::string C(const char* format, T... values) {
    std::string out(4096, '\0');
    const int n = std::snprintf(out.data(), out.size(), format, values...);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

MacroValue I(int32_t v) {
    return MacroValue::Int(v);
}
MacroValue D(double v) {
    return MacroValue::Real(v);
}
MacroValue S(const std::string& v) {
    return MacroValue::String(v);
}

std::string F(const char* format, const std::vector<MacroValue>& args) {
    return MacroSprintf(format, args);
}

TEST(MacroSprintf, ConversionsFlagsWidthsAndPrecisionsAreCs) {
    const struct {
        std::string ours;
        std::string c;
    } cases[] = {
        {F("%d|%i|%5d|%-5d|%05d|%+d|% d|%.3d", {I(42), I(-7), I(42), I(42), I(-42), I(5), I(5), I(5)}),
         C("%d|%i|%5d|%-5d|%05d|%+d|% d|%.3d", 42, -7, 42, 42, -42, 5, 5, 5)},
        {F("%o|%x|%X|%#o|%#x|%#X|%u|%08x", {I(255), I(255), I(255), I(255), I(255), I(255), I(-1), I(48879)}),
         C("%o|%x|%X|%#o|%#x|%#X|%u|%08x", 255u, 255u, 255u, 255u, 255u, 255u, 4294967295u, 48879u)},
        {F("%f|%8.3f|%-8.2f|%010.3f|%+.1f|% f|%.0f|%#.0f",
           {D(3.14159), D(3.14159), D(2.5), D(-3.5), D(2.25), D(1), D(2.5), D(2)}),
         C("%f|%8.3f|%-8.2f|%010.3f|%+.1f|% f|%.0f|%#.0f", 3.14159, 3.14159, 2.5, -3.5, 2.25, 1.0, 2.5, 2.0)},
        {F("%e|%E|%g|%G|%#g|%+.2e|%12.4g|%g", {D(12345.678), D(12345.678), D(0.0001234), D(1e-10), D(1.0),
                                               D(-0.000123), D(3.14159265), D(1e300 * 1e300)}),
         C("%e|%E|%g|%G|%#g|%+.2e|%12.4g|%g", 12345.678, 12345.678, 0.0001234, 1e-10, 1.0, -0.000123,
           3.14159265, 1e300 * 1e300)},
        {F("[%s|%10s|%-10s|%.2s|%-6.3s]", {S("abc"), S("abc"), S("abc"), S("abc"), S("abcdef")}),
         C("[%s|%10s|%-10s|%.2s|%-6.3s]", "abc", "abc", "abc", "abc", "abcdef")},
        // Widths and precisions from the arguments; a negative width is the "-" flag, a negative
        // precision none at all.
        {F("%*d|%-*d|%*d|%.*f|%.*f|%*.*s", {I(6), I(42), I(6), I(42), I(-6), I(42), I(2), D(2.71828), I(-1),
                                            D(2.5), I(5), I(2), S("abcdef")}),
         C("%*d|%-*d|%*d|%.*f|%.*f|%*.*s", 6, 42, 6, 42, -6, 42, 2, 2.71828, -1, 2.5, 5, 2, "abcdef")},
        // Values of another kind take the conversion's: a REAL as an int, an INT as a double, a
        // CHAR as its code.
        {F("%d|%f|%x|%d", {D(3.99), I(3), MacroValue::Char('A'), D(-2.5)}),
         C("%d|%f|%x|%d", 3, 3.0, 0x41u, -2)},
        // A field longer than any fixed buffer.
        {F("%300d|%.200f", {I(1), D(1.0 / 3)}), C("%300d|%.200f", 1, 1.0 / 3)},
        {F("100%% %c%c", {MacroValue::Char('a'), I(66)}), C("100%% %c%c", 'a', 66)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ours, c.c);
}

TEST(MacroSprintf, WhatCLeavesUndefinedHasOneAnswer) {
    const struct {
        const char* format;
        std::vector<MacroValue> args;
        std::string expected;
    } cases[] = {
        // Missing arguments count as 0, 0.0 and the empty string; %c then appends nothing.
        {"%d %d", {I(1)}, "1 0"},
        {"[%d|%s|%f|%c|%5s|%*d]", {}, "[0||0.000000||     |0]"},
        // A string where a number is wanted is 0, a number where a string is wanted is empty.
        {"%d|%s|%f", {S("12"), I(5), S("1.5")}, "0||0.000000"},
        // An unknown conversion character produces nothing and takes no argument; C's length
        // modifiers change nothing.
        {"%y%d|%ld|%hhx|%lld|%Lf", {I(5), I(6), I(255), I(7), D(0.5)}, "5|6|ff|7|0.500000"},
        {"abc%", {}, "abc"},
        {"%5%|%", {}, "|"},
        // %c: one character, a string's first, a code past 255 in UTF-8, nothing for an invalid one;
        // flags, width and precision are ignored.
        {"%c|%c|%c|%c|%-5.2c|",
         {S("xyz"), S(""), I(0x263A), I(-5), MacroValue::Char('q')},
         "x||\xE2\x98\xBA||q|"},
        // Text with NUL bytes is kept whole.
        {"<%s>", {S(std::string("a\0b", 3))}, std::string("<a\0b>", 5)},
        // Flags C does not define for a conversion are left out.
        {"%#d|%+s|%0s|%+u|% x", {I(5), S("s"), S("t"), I(3), I(10)}, "5|s|t|3|a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacroSprintf(c.format, c.args), c.expected) << c.format;
}

TEST(MacroSprintf, HugeFieldsAndResultsStayBounded) {
    EXPECT_EQ(MacroSprintf("%99999999999d", std::vector<MacroValue>{I(7)}).size(),
              static_cast<size_t>(kMacroSprintfMaxField));
    EXPECT_EQ(MacroSprintf("%*d", std::vector<MacroValue>{I(2147483647), I(7)}).size(),
              static_cast<size_t>(kMacroSprintfMaxField));
    EXPECT_EQ(MacroSprintf("%.*f", std::vector<MacroValue>{I(2147483647), D(1.5)}).size(),
              static_cast<size_t>(kMacroSprintfMaxField) + 2);
    bool tooLong = false;
    const std::string a(1000, 'a');
    const std::string text =
        MacroSprintf("%s%s%s", std::vector<MacroValue>{S(a), S(a), S(a)}, 1500, &tooLong);
    EXPECT_TRUE(tooLong);
    EXPECT_EQ(text, std::string(1500, 'a'));
    MacroSprintf("%s", std::vector<MacroValue>{S(a)}, 1500, &tooLong);
    EXPECT_FALSE(tooLong);
}

} // namespace
} // namespace korv
