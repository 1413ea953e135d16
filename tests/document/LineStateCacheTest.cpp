// The document's record of lines whose stored end states are known to be correct.
#include "document/LineStateCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace korv {
namespace {

using Range = LineStateCache::Range;

TEST(LineStateCache, MarkValidMergesOverlappingAndTouchingRanges) {
    LineStateCache cache;
    cache.MarkValid(10, 20);
    cache.MarkValid(30, 40);
    EXPECT_EQ(cache.RangeCount(), 2u);
    cache.MarkValid(21, 21); // touches 10..20 only
    EXPECT_EQ(cache.Find(21), (Range{10, 21}));
    EXPECT_EQ(cache.RangeCount(), 2u);
    cache.MarkValid(22, 29); // touches both
    EXPECT_EQ(cache.RangeCount(), 1u);
    EXPECT_EQ(cache.Find(35), (Range{10, 40}));
    cache.MarkValid(5, 50); // swallows it
    EXPECT_EQ(cache.Find(5), (Range{5, 50}));
    cache.MarkValid(7, 3); // empty: nothing
    EXPECT_EQ(cache.RangeCount(), 1u);
    cache.MarkValid(INT_MIN, INT_MIN);
    cache.MarkValid(INT_MAX, INT_MAX);
    EXPECT_EQ(cache.RangeCount(), 3u);
}

TEST(LineStateCache, InvalidateAfterCutsAndRemoves) {
    LineStateCache cache;
    cache.MarkValid(0, 10);
    cache.MarkValid(20, 30);
    cache.MarkValid(40, 50);
    cache.InvalidateAfter(25);
    EXPECT_EQ(cache.Find(25), (Range{20, 25}));
    EXPECT_FALSE(cache.Find(26));
    EXPECT_FALSE(cache.Find(45));
    EXPECT_EQ(cache.Find(3), (Range{0, 10}));
    cache.InvalidateAfter(15); // between ranges: the one after goes
    EXPECT_FALSE(cache.Find(20));
    EXPECT_EQ(cache.RangeCount(), 1u);
    cache.InvalidateAfter(0);
    EXPECT_EQ(cache.Find(0), (Range{0, 0}));
    cache.InvalidateAfter(-1);
    EXPECT_EQ(cache.RangeCount(), 0u);
}

TEST(LineStateCache, FindAndFindBefore) {
    LineStateCache cache;
    EXPECT_FALSE(cache.Find(0));
    EXPECT_FALSE(cache.FindBefore(0));
    cache.MarkValid(10, 20);
    cache.MarkValid(30, 40);
    EXPECT_FALSE(cache.Find(9));
    EXPECT_EQ(cache.Find(10), (Range{10, 20}));
    EXPECT_EQ(cache.Find(40), (Range{30, 40}));
    EXPECT_FALSE(cache.Find(41));
    EXPECT_FALSE(cache.FindBefore(10));
    EXPECT_EQ(cache.FindBefore(25), (Range{10, 20}));
    EXPECT_EQ(cache.FindBefore(35), (Range{10, 20})); // the range holding the line is not "before"
    EXPECT_EQ(cache.FindBefore(1000), (Range{30, 40}));
}

// Random marks and cuts against a plain array of flags: the same lines known, the ranges kept
// disjoint, ordered and apart, whichever way they were merged.
TEST(LineStateCache, RandomChangesAgreeWithAnArrayOfFlags) {
    std::mt19937 random(11);
    LineStateCache cache;
    std::vector<bool> known(200, false);
    for (int step = 0; step < 3000; ++step) {
        const int first = static_cast<int>(random() % 200);
        if (random() % 4 == 0) {
            cache.InvalidateAfter(first);
            std::fill(known.begin() + first + 1, known.end(), false);
        } else {
            const int last = std::min(199, first + static_cast<int>(random() % 12));
            cache.MarkValid(first, last);
            std::fill(known.begin() + first, known.begin() + last + 1, true);
        }
        cache.CheckInvariants();
        const int line = static_cast<int>(random() % 200);
        const std::optional<Range> found = cache.Find(line);
        ASSERT_EQ(found.has_value(), known[line]) << step;
        if (found) {
            ASSERT_TRUE(found->first == 0 || !known[found->first - 1]) << step;
            ASSERT_TRUE(found->last == 199 || !known[found->last + 1]) << step;
        }
    }
}

} // namespace
} // namespace korv
