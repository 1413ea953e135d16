// The search of a range: plain text forward and backward, whole words, ignored case, patterns
// that cross line ends, regular expressions with their options and groups, and runaway
// patterns. The windowed search is checked against the search of the range copied out whole.
#include "FindTestSupport.h"
#include "search/FindOptions.h"
#include "search/SearchPattern.h"
#include "search/SearchRange.h"
#include "search/SearchScanner.h"

#include <gtest/gtest.h>

#include <random>

namespace korv {
namespace {

using test::FillBuffer;

std::optional<TEXTRANGE> Find(const LineBuffer& b, std::string_view pattern, TEXTPOS start, TEXTPOS end,
                              int mask, SearchHit* hit = nullptr) {
    SearchHit local;
    SearchOutcome outcome = SearchRange(b, pattern, start, end, mask, hit ? hit : &local);
    if (!outcome.found)
        return std::nullopt;
    return (hit ? hit : &local)->range;
}

TEXTRANGE R(int l1, int c1, int l2, int c2) {
    return {{l1, c1}, {l2, c2}};
}

// Small windows, so that every test runs across many window boundaries.
class SmallWindows : public ::testing::Test {
protected:
    void SetUp() override { SearchScanner::SetWindowSizes(5, 19); }
    void TearDown() override { SearchScanner::SetWindowSizes(16 * 1024, 4 * 1024 * 1024); }
};

using FindSearchTest = SmallWindows;

TEST_F(FindSearchTest, PlainCases) {
    struct Case {
        const char* text;
        const char* pattern;
        int mask;
        std::optional<TEXTRANGE> want;
    };
    const int down = kFindDown;
    const Case cases[] = {
        {"concatenate cat_x cat.x", "cat", down | kFindWholeWord, R(0, 18, 0, 21)},
        {"concatenate cat_x cat", "cat", down | kFindWholeWord, R(0, 18, 0, 21)},
        {"concatenate cat_x", "cat", down | kFindWholeWord, std::nullopt},
        {"xx CAT cat", "cat", down, R(0, 7, 0, 10)},
        {"xx CAT cat", "cAt", down | kFindIgnoreCase, R(0, 3, 0, 6)},
        {"xx CAT cat", "cat", kFindIgnoreCase, R(0, 7, 0, 10)},
        {"cat\ncat\n", "cat", 0, R(1, 0, 1, 3)},
        {"xa\nbx", "a\nb", down, R(0, 1, 1, 1)},
        {"xa\nbx", "a\nb", 0, R(0, 1, 1, 1)},
        {"a\n\nb", "a\n\nb", down, R(0, 0, 2, 1)},
        {"ab\nab", "b\n", 0, R(0, 1, 1, 0)},
        {"ab", "b\n", down, std::nullopt}, // no line end after the last line
        {"aaaa", "aa", 0, R(0, 2, 0, 4)},
        {"x.cat\ncat", "cat", kFindWholeWord, R(1, 0, 1, 3)},
    };
    for (const Case& c : cases) {
        LineBuffer b;
        FillBuffer(b, c.text);
        EXPECT_EQ(Find(b, c.pattern, {0, 0}, {-1, 0}, c.mask), c.want) << c.text << " / " << c.pattern;
    }
}

TEST_F(FindSearchTest, PatternAcrossLineEndsWhateverTheFileType) {
    for (bool crlf : {false, true}) {
        LineBuffer b;
        FillBuffer(b, "one a\nb two", crlf);
        EXPECT_EQ(Find(b, "a\nb", {0, 0}, {-1, 0}, kFindDown), R(0, 4, 1, 1));
        EXPECT_EQ(Find(b, "a\\nb", {0, 0}, {-1, 0}, kFindRegex), R(0, 4, 1, 1));
    }
}

TEST_F(FindSearchTest, NothingForEmptyOrInvalidInput) {
    LineBuffer b;
    FillBuffer(b, "abc\ndef");
    EXPECT_FALSE(Find(b, "", {0, 0}, {-1, 0}, kFindDown));
    EXPECT_FALSE(Find(b, "b", {0, 1}, {0, 1}, kFindDown));  // empty range
    EXPECT_FALSE(Find(b, "b", {7, 0}, {-1, 0}, kFindDown)); // start past the last line
    EXPECT_FALSE(Find(b, "b", {0, 0}, {5, 9}, kFindDown));  // end past the last line
    EXPECT_TRUE(Find(b, "b", {0, 0}, {0, 2}, kFindDown));
    EXPECT_FALSE(Find(b, "bc", {0, 0}, {0, 2}, kFindDown));              // would end past the range
    EXPECT_EQ(Find(b, "ef", {0, 0}, {1, -1}, kFindDown), R(1, 1, 1, 3)); // -1: the end of the line
    SearchOutcome bad = SearchRange(b, "a(", {0, 0}, {-1, 0}, kFindRegex, nullptr);
    EXPECT_FALSE(bad.found);
    EXPECT_TRUE(bad.badPattern);
}

TEST_F(FindSearchTest, RegularExpressionGroupsAndOptions) {
    LineBuffer b;
    FillBuffer(b, "key a=b\n  x=yy\nEND");
    SearchHit hit;
    ASSERT_TRUE(Find(b, "(\\w+)=(\\w+)", {0, 0}, {-1, 0}, kFindRegex, &hit));
    EXPECT_EQ(hit.range, R(0, 4, 0, 7));
    ASSERT_EQ(hit.groups.size(), 3u);
    EXPECT_EQ(hit.groups[1], "a");
    EXPECT_EQ(hit.groups[2], "b");
    // A group that takes no part is empty.
    ASSERT_TRUE(Find(b, "(q)?(x)", {0, 0}, {-1, 0}, kFindRegex, &hit));
    EXPECT_EQ(hit.groups, (std::vector<std::string>{"x", "", "x"}));
    // Case is ignored only with the option.
    EXPECT_FALSE(Find(b, "end", {0, 0}, {-1, 0}, kFindRegex));
    EXPECT_EQ(Find(b, "end", {0, 0}, {-1, 0}, kFindRegex | kFindIgnoreCase), R(2, 0, 2, 3));
    // Multi-line always; not the beginning of a line when the range starts inside one.
    EXPECT_EQ(Find(b, "^\\s+x", {0, 0}, {-1, 0}, kFindRegex), R(1, 0, 1, 3));
    EXPECT_FALSE(Find(b, "^ x", {1, 1}, {-1, 0}, kFindRegex));
    // Not the end of a line when the range stops before the end of the document.
    EXPECT_FALSE(Find(b, "y$", {1, 0}, {1, 5}, kFindRegex));
    EXPECT_EQ(Find(b, "y$", {1, 0}, {1, 6}, kFindRegex), std::nullopt); // the line goes on at (2, 0)
    EXPECT_EQ(Find(b, "D$", {1, 0}, {-1, 0}, kFindRegex), R(2, 2, 2, 3));
    // More groups than there is room for: the groups that fit.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "(.)";
    FillBuffer(b, std::string(50, 'z'));
    ASSERT_TRUE(Find(b, many, {0, 0}, {-1, 0}, kFindRegex, &hit));
    EXPECT_EQ(hit.groups.size(), SearchPattern::kMaxPairs);
}

TEST_F(FindSearchTest, RunawayPatternsGiveUp) {
    LineBuffer b;
    FillBuffer(b, std::string(60, 'a') + "\nc");
    SearchOutcome outcome = SearchRange(b, "(a+)+c", {0, 0}, {-1, 0}, kFindRegex, nullptr);
    EXPECT_FALSE(outcome.found);
    EXPECT_TRUE(outcome.stoppedByLimit);
    // Cheap at each position, but there are many positions: the clock stops it.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "aaaaaaaaaaaaaa b\n";
    FillBuffer(b, text + "c");
    const SearchPattern pattern("(a|a)+c", kFindRegex);
    SearchScanner scanner(b, pattern, {0, 0}, {-1, 0}, 0.05);
    EXPECT_FALSE(scanner.FindFirst(nullptr));
    EXPECT_TRUE(scanner.StoppedByLimit());
}

#ifndef KORV_FIND_ROUNDS
#define KORV_FIND_ROUNDS 400
#endif

// Documents and patterns made at random, searched with tiny windows, against the one-piece
// searches.
TEST_F(FindSearchTest, WindowedSearchAgreesWithOnePieceSearch) {
    std::mt19937 random(20261212);
    const char alphabet[] = "aabAB ._x";
    auto randomText = [&](int lines) {
        std::string text;
        for (int l = 0; l < lines; ++l) {
            if (l)
                text += '\n';
            const int length = static_cast<int>(random() % 14);
            for (int i = 0; i < length; ++i)
                text += alphabet[random() % (sizeof alphabet - 1)];
        }
        return text;
    };
    const char* regexes[] = {"a+",        "b\\n?a", "^a",       "a$",     "(a|b)b",     "\\bab",
                             "(?<=b)a",   "a\\s*b", "[^.]*\\.", "^$",     "x*",         "\\Aa",
                             "a\\z",      "\\Ga",   "a.*b",     "\\n\\n", "(?m)^.{3}$", "[ab]{2,}\\s+[ab]",
                             "ab(?=\\n)", "_\\b"};
    for (int round = 0; round < KORV_FIND_ROUNDS; ++round) {
        LineBuffer b;
        FillBuffer(b, randomText(1 + static_cast<int>(random() % 12)), round % 3 == 0);
        auto randomPos = [&] {
            TEXTPOS p{static_cast<int>(random() % b.LineCount()), 0};
            p.col = static_cast<int>(random() % (b.LineLength(p.line) + 1));
            return p;
        };
        TEXTPOS s = randomPos(), e = round % 4 == 0 ? TEXTPOS{-1, 0} : randomPos();
        if (e.line >= 0 && e < s)
            std::swap(s, e);
        const int mask = static_cast<int>(random() % 4) & (kFindIgnoreCase | kFindWholeWord);
        // Plain text, forward and backward, now and then across a line end.
        std::string plain = randomText(1 + static_cast<int>(random() % 2)).substr(0, 1 + random() % 4);
        if (plain.empty())
            plain = "a";
        for (int direction : {0, static_cast<int>(kFindDown)}) {
            EXPECT_EQ(Find(b, plain, s, e, mask | direction),
                      test::ReferencePlain(b, plain, s, e, mask | direction))
                << "round " << round << " plain '" << plain << "' mask " << (mask | direction);
        }
        const std::string regex = regexes[random() % (sizeof regexes / sizeof *regexes)];
        const int regexMask = kFindRegex | (mask & kFindIgnoreCase);
        if (s != e || e.line < 0) {
            EXPECT_EQ(Find(b, regex, s, e, regexMask), test::ReferenceRegex(b, regex, s, e, regexMask))
                << "round " << round << " regex " << regex;
            // \G has no meaning for the last match: it stands for the range start.
            if (regex == "\\Ga")
                continue;
            const SearchPattern pattern(regex, regexMask);
            SearchScanner scanner(b, pattern, s, e);
            SearchHit hit;
            std::optional<TEXTRANGE> last;
            if (scanner.FindLast(&hit))
                last = hit.range;
            EXPECT_EQ(last, test::ReferenceRegex(b, regex, s, e, regexMask, true))
                << "round " << round << " last regex " << regex;
        }
    }
}

} // namespace
} // namespace korv
