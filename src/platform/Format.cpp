/*
 * Formats printf-style text into a std::string, first in a 256-byte stack buffer and only for
 * longer results in a heap string, and adds two small helpers for hex digits and digit grouping.
 */
#include "platform/Format.h"

#include <cstdio>
#include <vector>

namespace korv {

std::string StrFormatV(const char* format, va_list args) {
    // The first vsnprintf uses up the va_list it is given, so it gets a copy, and the second pass
    // can still use the caller's args.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return std::string();
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));
    // One extra byte holds the terminating zero that vsnprintf writes, and the resize drops it:
    // 300 characters allocate 301 and keep 300.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

std::string StrFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = StrFormatV(format, args);
    va_end(args);
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string GroupDigits(long long value) {
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    int n = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (n && n % 3 == 0)
            out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++n;
    }
    if (value < 0)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace korv
