// The PCRE2 match limits every colouring pattern runs under, so that no pattern from a syntax
// file can hang the editor.
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

namespace korv {

// Shared and read-only during matching: match, depth and heap limits.
pcre2_match_context* LimitedMatchContext();

} // namespace korv
