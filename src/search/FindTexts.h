// The texts find and replace shows: status-bar and dialog results, and the failure message.
#pragma once

#include "platform/Format.h"

#include <string>
#include <string_view>

namespace korv {

// Resource strings 175 and 176: a search that found its match by wrapping around.
inline const char* WrapText(bool down) {
    return down ? "Wrapped the bottom of file" : "Wrapped top of file";
}
inline std::string CannotFindText(std::string_view pattern) {
    return StrFormat("Cannot find \"%s\"", std::string(pattern).c_str());
}
// The replace dialog's "&Replace": the next match was found by wrapping, or there is none.
inline const char* PassedEndText() {
    return "Passed the end of file";
}
inline std::string NoMoreText(std::string_view pattern) {
    return StrFormat("No more \"%s\"", std::string(pattern).c_str());
}
// "Replace &All".
inline std::string ReplacedText(int count) {
    return StrFormat("Done! %d replacements", count);
}
inline std::string CouldNotFindText(std::string_view pattern) {
    return StrFormat("Could not find \"%s\"", std::string(pattern).c_str());
}
// A replace-all whose result would not fit in memory changes nothing.
inline const char* ReplaceTooLargeText() {
    return "Not enough memory to replace all: nothing was replaced";
}

} // namespace korv
