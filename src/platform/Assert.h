// KORV_ASSERT(condition): an invariant of the core's data structures. Checked in the sanitizer
// and fuzz builds (the build defines KORV_ASSERTS), where a broken one prints the file, the line
// and the condition and aborts; compiled out otherwise, the condition never evaluated.
#pragma once

namespace korv {

#if defined(KORV_ASSERTS)
inline constexpr bool kAssertsOn = true;
#else
inline constexpr bool kAssertsOn = false;
#endif

// Prints "FILE:LINE: invariant broken: CONDITION" to standard error and aborts.
[[noreturn]] void AssertFailed(const char* file, int line, const char* condition);

} // namespace korv

#if defined(KORV_ASSERTS)
#define KORV_ASSERT(condition)                                                                               \
    (static_cast<bool>(condition) ? static_cast<void>(0)                                                     \
                                  : ::korv::AssertFailed(__FILE__, __LINE__, #condition))
#else
// Unevaluated, so that names used only in checks still count as used.
#define KORV_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
