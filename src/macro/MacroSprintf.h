// The macro language's sprintf: C's conversions of the same letters with flags, width, precision
// and "*", applied to macro values. A missing argument counts as 0, 0.0 or the empty string; an
// unknown conversion character produces nothing. Pure and independent of the process's locale.
#pragma once

#include "macro/MacroValue.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace korv {

// Widths and precisions beyond this are taken as this (a field of a million characters is
// already more than any line should hold).
inline constexpr int kMacroSprintfMaxField = 1 << 20;

// `args` are the values after the format, first one first. The result stops growing at
// `maxLength` bytes; `tooLong` (when given) then says so.
std::string MacroSprintf(std::string_view format, std::span<const MacroValue> args,
                         size_t maxLength = 64u << 20, bool* tooLong = nullptr);

} // namespace korv
