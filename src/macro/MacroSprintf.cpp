/*
 * Formats a printf-style format string against macro values and caps the result at maxLength. The
 * loop copies plain characters, reads each directive's flags, width, precision and length
 * modifiers, then passes numeric conversions to the C library through AppendC and does %s and %c
 * by hand. Arguments hands out the values in order, and a missing value counts as 0 or as empty
 * text. The whole call runs under the "C" locale, which ScopedCLocale sets and restores.
 */
#include "macro/MacroSprintf.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace korv {

namespace {

// The "C" locale for the conversions, so that a decimal point stays a point whatever the
// desktop's locale (the Qt application takes the user's).
locale_t CLocale() {
    // Created once. If newlocale fails the result is (locale_t)0, and ScopedCLocale then leaves
    // the thread's locale as it is.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

class ScopedCLocale {
public:
    // uselocale changes only the calling thread's locale and returns the previous one, which the
    // destructor puts back. With no C locale, m_old stays null and nothing is switched or
    // restored.
    ScopedCLocale() : m_old(CLocale() ? uselocale(CLocale()) : nullptr) {}
    ~ScopedCLocale() {
        if (m_old)
            uselocale(m_old);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_old;
};

// A width of -1 means no width was written.
struct Directive {
    bool alternate = false; // #
    bool left = false;      // -
    bool plus = false;      // +
    bool zero = false;      // 0
    bool space = false;     // blank
    int width = -1;
    int precision = -1; // -1: none
};

class Arguments {
public:
    explicit Arguments(std::span<const MacroValue> args) : m_args(args) {}
    // Returns null once the values run out, so extra directives take 0 or empty text instead of
    // failing.
    const MacroValue* Next() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }
    int NextInt() {
        const MacroValue* v = Next();
        return v ? v->AsInt() : 0;
    }

private:
    std::span<const MacroValue> m_args;
    size_t m_next = 0;
};

// Only an upper bound: the callers pass non-negative values. Without it, "%999999999d" would ask
// snprintf for a huge field.
int ClampField(long long value) {
    return static_cast<int>(std::min<long long>(value, kMacroSprintfMaxField));
}

// Runs the C conversion with the directive's flags (those C defines for the letter), width and
// precision on one value.
template <typename T> void AppendC(std::string& out, const Directive& directive, char conversion, T value) {
    const bool real =
        conversion == 'e' || conversion == 'E' || conversion == 'f' || conversion == 'g' || conversion == 'G';
    // The "+" and blank flags are added only for signed conversions, and "#" never for d, i and u,
    // because C defines those flags only for the other letters.
    const bool isSigned = real || conversion == 'd' || conversion == 'i';
    char format[32];
    size_t n = 0;
    format[n++] = '%';
    if (directive.alternate && conversion != 'd' && conversion != 'i' && conversion != 'u')
        format[n++] = '#';
    if (directive.left)
        format[n++] = '-';
    if (directive.plus && isSigned)
        format[n++] = '+';
    if (directive.space && isSigned)
        format[n++] = ' ';
    if (directive.zero)
        format[n++] = '0';
    // Width and precision always go in as "*" arguments, so the format is at most 11 bytes: "%",
    // five flags, "*.*", the letter and the NUL.
    format[n++] = '*';
    format[n++] = '.';
    format[n++] = '*';
    format[n++] = conversion;
    format[n] = '\0';
    // A precision of -1 is "none" to the C library too.
    const int width = std::max(directive.width, 0);
    // Most results fit this buffer. For example, "%.200f" of 1.0 is 202 characters, so that case
    // formats straight into out, grown by the length plus one byte for snprintf's NUL, which the
    // final resize drops.
    char small[128];
    const int length = std::snprintf(small, sizeof small, format, width, directive.precision, value);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof small) {
        out.append(small, static_cast<size_t>(length));
        return;
    }
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(length) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(length) + 1, format, width, directive.precision,
                  value);
    out.resize(at + static_cast<size_t>(length));
}

// %s by hand: the text may hold NUL bytes, which the C library would stop at.
void AppendString(std::string& out, const Directive& directive, std::string_view text) {
    // The precision cuts the text before padding, so "%5.2s" of "abcd" gives "   ab".
    if (directive.precision >= 0 && text.size() > static_cast<size_t>(directive.precision))
        text = text.substr(0, static_cast<size_t>(directive.precision));
    const size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > text.size()
                           ? static_cast<size_t>(directive.width) - text.size()
                           : 0;
    if (!directive.left)
        out.append(pad, ' ');
    out.append(text);
    if (directive.left)
        out.append(pad, ' ');
}

// %c: the value as one character; a code past 255 as that character in UTF-8.
void AppendChar(std::string& out, const MacroValue* value) {
    if (!value)
        return;
    // A string value gives its first byte, and an empty string gives nothing.
    if (value->Kind() == MacroKind::String) {
        if (!value->AsString().empty())
            out += value->AsString()[0];
        return;
    }
    const int32_t code = value->AsInt();
    // Codes 0 to 255 become one raw byte, not UTF-8. Negative codes, surrogates and codes past
    // 0x10FFFF produce nothing.
    if (code >= 0 && code <= 255)
        out += static_cast<char>(code);
    else if (code > 255 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
        AppendUtf8(out, static_cast<char32_t>(code));
}

bool IsLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

} // namespace

std::string MacroSprintf(std::string_view format, std::span<const MacroValue> args, size_t maxLength,
                         bool* tooLong) {
    ScopedCLocale locale;
    Arguments next(args);
    std::string out;
    if (tooLong)
        *tooLong = false;
    size_t i = 0;
    while (i < format.size()) {
        // Checked before each format character, so one directive may overshoot; the check after
        // the loop trims that last overshoot.
        if (out.size() > maxLength) {
            out.resize(maxLength);
            if (tooLong)
                *tooLong = true;
            return out;
        }
        const char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Directive directive;
        for (; i < format.size(); ++i) {
            const char f = format[i];
            if (f == '#')
                directive.alternate = true;
            else if (f == '-')
                directive.left = true;
            else if (f == '+')
                directive.plus = true;
            else if (f == '0')
                directive.zero = true;
            else if (f == ' ')
                directive.space = true;
            else
                break;
        }
        // The width argument is taken before the precision argument and the value, in C's order.
        if (i < format.size() && format[i] == '*') {
            ++i;
            const long long width = next.NextInt();
            // As in C: a negative width from an argument is a "-" flag and its size.
            if (width < 0)
                directive.left = true;
            // For example, an argument of -5 becomes a left-justified width of 5.
            directive.width = ClampField(width < 0 ? -width : width);
        } else {
            long long width = -1;
            // The digits are capped at 2^40 while reading so the product cannot overflow, then
            // clamped.
            for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                width = std::min<long long>((width < 0 ? 0 : width) * 10 + (format[i] - '0'), 1LL << 40);
            directive.width = width < 0 ? -1 : ClampField(width);
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                const int precision = next.NextInt();
                directive.precision = precision < 0 ? -1 : ClampField(precision); // negative: none
            } else {
                // A "." with no digits is precision 0, as in C, so "%.f" of 2.5 prints no
                // decimals.
                long long precision = 0;
                for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                    precision = std::min<long long>(precision * 10 + (format[i] - '0'), 1LL << 40);
                directive.precision = ClampField(precision);
            }
        }
        // C's length modifiers change nothing here (every integer is an int): "%ld" is "%d".
        while (i < format.size() && IsLengthModifier(format[i]))
            ++i;
        // A format that ends inside a directive drops the rest of it.
        if (i >= format.size())
            break;
        const char conversion = format[i++];
        switch (conversion) {
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            const MacroValue* v = next.Next();
            AppendC(out, directive, conversion, v ? v->AsReal() : 0.0);
            break;
        }
        case 'd':
        case 'i': {
            const MacroValue* v = next.Next();
            AppendC(out, directive, conversion, v ? v->AsInt() : 0);
            break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            const MacroValue* v = next.Next();
            // For example, -1 with %x prints the value's two's-complement bits: ffffffff where
            // unsigned is 32 bits.
            AppendC(out, directive, conversion, static_cast<unsigned>(v ? v->AsInt() : 0));
            break;
        }
        case 's': {
            const MacroValue* v = next.Next();
            AppendString(out, directive, v ? std::string_view(v->AsString()) : std::string_view());
            break;
        }
        case 'c':
            AppendChar(out, next.Next());
            break;
        default:
            break; // produces nothing, takes no argument
        }
    }
    if (out.size() > maxLength) {
        out.resize(maxLength);
        if (tooLong)
            *tooLong = true;
    }
    return out;
}

} // namespace korv
