/*
 * Table-driven checks of text ranges: normalising puts the earlier position first, both in place
 * and on a copy, and a range is empty only when its two ends are equal. Contains treats a range as
 * half-open, taking in its start and leaving out its end.
 */
#include "document/TextPos.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(TextRange, NormalisesBySwappingReversedEnds) {
    const struct {
        TEXTRANGE in, out;
    } cases[] = {{{{1, 5}, {2, 0}}, {{1, 5}, {2, 0}}},
                 {{{2, 0}, {1, 5}}, {{1, 5}, {2, 0}}},
                 {{{3, 7}, {3, 2}}, {{3, 2}, {3, 7}}},
                 {{{3, 2}, {3, 2}}, {{3, 2}, {3, 2}}}};
    for (const auto& c : cases) {
        TEXTRANGE r = c.in;
        r.Normalise();
        EXPECT_EQ(r, c.out);
        EXPECT_EQ(c.in.Normalised(), c.out);
    }
    EXPECT_TRUE((TEXTRANGE{{3, 2}, {3, 2}}).IsEmpty());
    EXPECT_FALSE((TEXTRANGE{{3, 2}, {4, 2}}).IsEmpty());
}

TEST(TextRange, MembershipIsHalfOpenOnColumns) {
    const TEXTRANGE single{{2, 3}, {2, 6}};
    const TEXTRANGE multi{{1, 4}, {3, 2}};
    const struct {
        TEXTRANGE range;
        TEXTPOS pos;
        bool inside;
    } cases[] = {
        {single, {2, 2}, false}, {single, {2, 3}, true},           {single, {2, 5}, true},
        {single, {2, 6}, false}, {single, {1, 4}, false},          {multi, {1, 3}, false},
        {multi, {1, 4}, true},   {multi, {1, 900}, true},          {multi, {2, 0}, true},
        {multi, {3, 1}, true},   {multi, {3, 2}, false},           {multi, {0, 5}, false},
        {multi, {4, 0}, false},  {{{3, 2}, {1, 4}}, {2, 0}, true}, {{{2, 3}, {2, 3}}, {2, 3}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.range.Contains(c.pos), c.inside) << c.pos.line << "," << c.pos.col;
}

} // namespace
} // namespace korv
