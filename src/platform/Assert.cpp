/*
 * Reports a broken invariant as "file:line: invariant broken: condition" on standard error,
 * flushes, then aborts.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace korv {

void AssertFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace korv
