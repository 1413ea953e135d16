// The invariant check of the checking builds: where it is on, a broken invariant names itself and
// aborts; where it is off, the condition is not even evaluated.
#include "platform/Assert.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(AssertDeathTest, ABrokenInvariantPrintsWhereAndWhatAndAborts) {
    if (!kAssertsOn)
        GTEST_SKIP() << "invariants are checked in the sanitizer and fuzz builds";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int lines = 3;
    KORV_ASSERT(lines == 3);
    EXPECT_DEATH(KORV_ASSERT(lines <= 2), "AssertTest.cpp:[0-9]+: invariant broken: lines <= 2");
}

TEST(Assert, IsCompiledOutOfTheOtherBuilds) {
    int evaluated = 0;
    KORV_ASSERT(++evaluated > 0);
    EXPECT_EQ(evaluated, kAssertsOn ? 1 : 0);
}

} // namespace
} // namespace korv
