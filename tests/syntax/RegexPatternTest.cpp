// The editor's regular-expression object.
#include "syntax/RegexPattern.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korv {
namespace {

// With no flags the pattern is both caseless and multi-line: "^end" finds "END" after the newline,
// and in "x\nEnd" the match starts at byte 2 and runs 3 bytes.
TEST(RegexPattern, CompilesCaselessAndMultiLine) {
    RegexPattern pattern("^end");
    ASSERT_TRUE(pattern.IsCompiled());
    EXPECT_TRUE(pattern.Search("begin\nEND"));
    RegexMatch match;
    ASSERT_TRUE(pattern.Search("x\nEnd", &match));
    EXPECT_EQ(match.start, 2u);
    EXPECT_EQ(match.length, 3u);
    // Passing only RegexMultiLine drops the caseless default, so "^end" no longer matches "END".
    EXPECT_FALSE(RegexPattern("^end", RegexMultiLine).Search("x\nEND"));
}

TEST(RegexPattern, PatternThatDoesNotCompileStaysAsText) {
    RegexPattern pattern("(unclosed");
    EXPECT_FALSE(pattern.IsCompiled());
    EXPECT_EQ(pattern.Text(), "(unclosed");
    EXPECT_FALSE(pattern.CompileError().empty());
    // A pattern that failed to compile keeps its text and error but never matches, and
    // MatchLengthAt reports no match as -1.
    EXPECT_FALSE(pattern.Search("(unclosed"));
    EXPECT_EQ(pattern.MatchLengthAt("(unclosed"), -1);
    RegexPattern empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_FALSE(empty.IsCompiled());
}

TEST(RegexPattern, MatchAtIsAnchoredAndReportsGroups) {
    RegexPattern pattern("(a)(x)?(b+)|z");
    RegexMatch match;
    // MatchAt is anchored at its offset, which defaults to 0, and the subject starts with 'c'
    // there.
    EXPECT_FALSE(pattern.MatchAt("cabb", &match));
    ASSERT_TRUE(pattern.MatchAt("cabb", &match, 1));
    EXPECT_EQ(match.start, 1u);
    EXPECT_EQ(match.length, 3u);
    // Index 0 holds the whole match and each capture group follows it, so three groups give four
    // entries.
    ASSERT_EQ(match.groups.size(), 4u);
    EXPECT_EQ(match.groups[0], "abb");
    EXPECT_EQ(match.groups[1], "a");
    EXPECT_EQ(match.groups[2], ""); // took no part
    EXPECT_EQ(match.groups[3], "bb");
    // On "zz" the "z" branch takes one byte, and the match does not run on into the second 'z'.
    EXPECT_EQ(pattern.MatchLengthAt("zz"), 1);
    EXPECT_EQ(pattern.MatchLengthAt("abz", 5), -1); // an offset past the end is no match
    // A pattern compiled anchored matches only at the offset, through Search too.
    RegexPattern anchored("b+", RegexDefault | RegexAnchored);
    // The anchored flag holds for Search too, so the 'a' at offset 0 blocks the match; from offset
    // 1, "bb" gives length 2.
    EXPECT_FALSE(anchored.Search("abb"));
    EXPECT_EQ(anchored.MatchLengthAt("abb", 1), 2);
}

TEST(RegexPattern, BytesAndNulsAreText) {
    // Both strings are built with an explicit length, so the embedded NUL and the high byte are
    // kept; the pattern's \x00 escape matches the NUL at offset 1.
    std::string subject("a\0b\xff", 4);
    RegexPattern pattern(std::string("\\x00b\xff", 6));
    ASSERT_TRUE(pattern.IsCompiled());
    RegexMatch match;
    ASSERT_TRUE(pattern.Search(subject, &match));
    EXPECT_EQ(match.start, 1u);
    EXPECT_EQ(match.groups[0], std::string("\0b\xff", 3));
}

TEST(RegexPattern, RunawayPatternsFailInsteadOfHanging) {
    // Each of these backtracks 2^40 ways over the subject without the match limit.
    const std::string subject = std::string(40, 'a') + "!";
    // Each pattern nests quantifiers over 40 'a's, and the trailing '!' makes every attempt fail,
    // so only the match limit ends the search.
    for (const char* text : {"^(\\w+\\s?)*$", "((a*)*)*[bc]", "(a+)+[bc]"}) {
        RegexPattern pattern(text);
        ASSERT_TRUE(pattern.IsCompiled()) << text;
        EXPECT_FALSE(pattern.Search(subject)) << text;
        EXPECT_EQ(RegexPattern(text, RegexDefault | RegexAnchored).MatchLengthAt(subject), -1) << text;
    }
    // The limit does not refuse matches that are found quickly: ending the run with 'c' lets the
    // same pattern succeed.
    EXPECT_TRUE(RegexPattern("(a+)+[bc]").Search(std::string(40, 'a') + "c"));
    EXPECT_FALSE(RegexPattern(std::string(RegexPattern::kMaxPatternLength + 1, 'a')).IsCompiled());
}

TEST(RegexPattern, CopiesShareTheCompiledCode) {
    RegexPattern original("a+");
    RegexPattern copy = original;
    // The copy must stay usable after the original is reset.
    original = RegexPattern();
    EXPECT_EQ(copy.MatchLengthAt("aaa"), 3);
}

TEST(RegexPattern, CompiledOnFirstUseOnceForAllCopies) {
    // Copies made before the first use, used from several threads at once, share one compiled
    // form; a pattern that does not compile says so whenever it is first asked.
    RegexPattern pattern("(x|y)+z");
    std::vector<RegexPattern> copies(4, pattern);
    std::vector<std::thread> threads;
    std::vector<long> lengths(copies.size());
    for (size_t i = 0; i < copies.size(); ++i)
        threads.emplace_back([&, i] { lengths[i] = copies[i].MatchLengthAt("xyxz!"); });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(lengths[i], 4);
        // Equal addresses from Compiled() show that every copy and the original use the one
        // compiled object.
        EXPECT_EQ(&copies[i].Compiled(), &pattern.Compiled());
    }
    const RegexPattern broken("(a");
    const RegexPattern brokenCopy = broken;
    EXPECT_FALSE(brokenCopy.IsCompiled());
    EXPECT_FALSE(broken.CompileError().empty());
    // An empty pattern reports -1 rather than an empty match.
    EXPECT_EQ(RegexPattern().MatchLengthAt("a"), -1);
}

} // namespace
} // namespace korv
