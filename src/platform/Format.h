// Checked printf-style formatting for the editor's message, status and trace texts, so that the
// texts stay visible in the code exactly as written.
#pragma once

#include <cstdarg>
#include <string>

namespace korv {

std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexValue(char c);

// Digit grouping as the status bar shows counts: 1234567 -> "1,234,567".
std::string GroupDigits(long long value);

} // namespace korv
