// The wrapper every regular expression of the editor goes through.
#include "platform/Regex.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace {

std::string Set(const std::bitset<256>& bytes) {
    std::string text;
    for (size_t c = 0; c < 256; ++c)
        if (bytes.test(c))
            text += static_cast<char>(c);
    return text;
}

TEST(Regex, CompileOptionsErrorsAndLimits) {
    EXPECT_EQ(Regex("end", RegexDefault).Match("x\nEND"), RegexResult::Match);
    EXPECT_EQ(Regex("end", RegexMultiLine).Match("x\nEND"), RegexResult::NoMatch);
    EXPECT_EQ(Regex("^b", RegexMultiLine).Match("a\nb"), RegexResult::Match);
    EXPECT_EQ(Regex("^b", 0).Match("a\nb"), RegexResult::NoMatch);
    const Regex anchored("b+", RegexAnchored);
    EXPECT_EQ(anchored.Match("abb"), RegexResult::NoMatch);
    RegexGroups groups;
    ASSERT_EQ(anchored.Match("abb", 1, 0, &groups), RegexResult::Match);
    EXPECT_EQ(groups.Whole().start, 1u);
    EXPECT_EQ(groups.Whole().end, 3u);

    const Regex broken("(unclosed", RegexDefault);
    EXPECT_FALSE(broken.IsCompiled());
    EXPECT_NE(broken.Error().find("parenthesis"), std::string::npos) << broken.Error();
    EXPECT_EQ(broken.Match("(unclosed"), RegexResult::NoMatch);
    EXPECT_TRUE(Regex("", RegexDefault).IsCompiled());
    EXPECT_TRUE(Regex("", RegexDefault).Error().empty());
    const Regex tooLong(std::string(Regex::kMaxPatternLength + 1, 'a'), RegexDefault);
    EXPECT_FALSE(tooLong.IsCompiled());
    EXPECT_FALSE(tooLong.Error().empty());

    // A pattern that backtracks 2^40 ways stops on the match limit: not "no match".
    const std::string subject = std::string(40, 'a') + "!";
    for (unsigned options : {0u, unsigned(RegexAnchored), unsigned(RegexWatchClock | RegexForPartial)})
        EXPECT_EQ(Regex("(a+)+[bc]", options).Match(subject), RegexResult::Stopped) << options;
    EXPECT_EQ(Regex("(a+)+[bc]", 0).Match(std::string(40, 'a') + "c"), RegexResult::Match);
    // An offset past the end is no match; a NUL byte is text.
    EXPECT_EQ(Regex("a", 0).Match("a", 2), RegexResult::NoMatch);
    EXPECT_EQ(Regex("\\x00b", 0).Match(std::string("a\0b", 3)), RegexResult::Match);
}

TEST(Regex, GroupsAndTheirRoom) {
    const Regex regex("(a)(x)?(b+)", 0);
    EXPECT_EQ(regex.CaptureCount(), 3u);
    RegexGroups groups;
    ASSERT_EQ(regex.Match("cabb", 0, 0, &groups), RegexResult::Match);
    ASSERT_EQ(groups.count, 4u);
    EXPECT_EQ(groups.spans[1].start, 1u);
    EXPECT_FALSE(groups.spans[2].IsSet()); // took no part
    EXPECT_EQ(groups.spans[2].Length(), 0u);
    EXPECT_EQ(groups.spans[3].start, 2u);
    EXPECT_EQ(groups.spans[3].end, 4u);
    RegexSpan whole;
    ASSERT_EQ(regex.MatchWhole("cabb", 0, 0, whole), RegexResult::Match);
    EXPECT_EQ(whole.start, 1u);
    EXPECT_EQ(whole.end, 4u);
    EXPECT_EQ(regex.MatchWhole("cabb", 2, RegexMatchAnchored, whole), RegexResult::NoMatch);
    // More groups than there is room for: the groups that fit.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "(.)";
    ASSERT_EQ(Regex(many, 0).Match(std::string(50, 'z'), 0, 0, &groups), RegexResult::Match);
    EXPECT_EQ(groups.count, RegexGroups::kMaxGroups);
    EXPECT_EQ(groups.spans[RegexGroups::kMaxGroups - 1].start, RegexGroups::kMaxGroups - 2);
    EXPECT_EQ(Regex("(?<=ab)c", 0).MaxLookbehind(), 2u);
}

TEST(Regex, MatchFlagsAndPartialMatching) {
    const Regex regex("^ab$", RegexMultiLine | RegexForPartial);
    EXPECT_EQ(regex.Match("ab"), RegexResult::Match);
    EXPECT_EQ(regex.Match("ab", 0, RegexNotBol), RegexResult::NoMatch);
    EXPECT_EQ(regex.Match("ab", 0, RegexNotEol), RegexResult::NoMatch);
    EXPECT_EQ(Regex("b", 0).Match("ab", 0, RegexMatchAnchored), RegexResult::NoMatch);
    EXPECT_EQ(Regex("b", 0).Match("ab", 1, RegexMatchAnchored), RegexResult::Match);

    // Hard partial matching: a match that may run on past the subject's end reports where it
    // starts.
    RegexGroups groups;
    const Regex word("abcdef", RegexForPartial);
    EXPECT_EQ(word.Match("xxabc"), RegexResult::NoMatch);
    ASSERT_EQ(word.Match("xxabc", 0, RegexPartial, &groups), RegexResult::Partial);
    EXPECT_EQ(groups.count, 1u);
    EXPECT_EQ(groups.Whole().start, 2u);
    // Hard partial matching prefers a match that may grow: "a+" at the end could take more.
    ASSERT_EQ(Regex("a+", RegexForPartial).Match("xaa", 0, RegexPartial, &groups), RegexResult::Partial);
    EXPECT_EQ(groups.Whole().start, 1u);
    ASSERT_EQ(Regex("a+", RegexForPartial).Match("xaab", 0, RegexPartial, &groups), RegexResult::Match);
    EXPECT_EQ(groups.Whole().end, 3u);
}

TEST(Regex, TheClockStopsALongSearch) {
    // Fails at every position without ever nearing the match limit.
    const std::string subject(100000, 'x');
    const Regex watched("\\w\\b\\w", RegexWatchClock | RegexForPartial);
    EXPECT_EQ(watched.Match(subject), RegexResult::NoMatch);
    RegexClock spent{std::chrono::steady_clock::now() - std::chrono::seconds(1)};
    EXPECT_EQ(watched.Match(subject, 0, 0, nullptr, &spent), RegexResult::Stopped);
    EXPECT_TRUE(spent.expired);
    RegexClock ample{std::chrono::steady_clock::now() + std::chrono::hours(1)};
    EXPECT_EQ(watched.Match(subject, 0, 0, nullptr, &ample), RegexResult::NoMatch);
    EXPECT_FALSE(ample.expired);
    // Watching the clock keeps the groups, and leading settings stay in front.
    RegexGroups groups;
    const Regex verbs("(*NO_START_OPT)(a)(b)", RegexWatchClock);
    ASSERT_TRUE(verbs.IsCompiled()) << verbs.Error();
    EXPECT_EQ(verbs.CaptureCount(), 2u);
    ASSERT_EQ(verbs.Match("xab", 0, 0, &groups), RegexResult::Match);
    EXPECT_EQ(groups.count, 3u);
    EXPECT_EQ(groups.spans[2].start, 2u);
}

TEST(Regex, FirstBytes) {
    const struct {
        const char* pattern;
        unsigned options;
        std::string bytes;
    } cases[] = {
        {"abc", 0, "a"},
        {"abc", RegexCaseless, "Aa"},
        {"(?i)abc", 0, "Aa"}, // caseless inside the pattern
        {"[0-3]+x", 0, "0123"},
        {"^foo|^bar", RegexMultiLine, "bf"},       // starts at a line start: tried byte by byte
        {"0x[0-9]+|[1-3]", RegexAnchored, "0123"}, // anchored: tried byte by byte
        {"\\d+\\.?", RegexAnchored | RegexCaseless, "0123456789"},
        {"(?=ab)\\w", RegexAnchored, "a"},
        {"(unclosed", 0, ""}, // never matches
    };
    for (const auto& c : cases)
        EXPECT_EQ(Set(Regex(c.pattern, c.options).FirstBytes()), c.bytes) << c.pattern;
    // A pattern that can match empty can start anywhere.
    EXPECT_TRUE(Regex("x?", RegexAnchored).FirstBytes().all());
    EXPECT_TRUE(Regex("x?", 0).FirstBytes().all());
}

} // namespace
} // namespace korv
