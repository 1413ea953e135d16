// The mate search with the shipped C definition: brackets forward and backward with nesting,
// keyword pairs that are regular expressions, token boundaries, and a walk that finds nothing.
#include "search/MateSearch.h"
#include "FindTestSupport.h"
#include "platform/Prompter.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "syntax/MatchRule.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

// Parses the syntax definitions only once, on the first call, into a static that every test then
// shares. The lambda runs at that first call, and the prompter it makes exists only while ReadAll
// runs.
const CLanguage& CLang() {
    static CLanguages* languages = [] {
        auto* made = new CLanguages;
        ScriptedPrompter quiet;
        made->ReadAll(KORV_SOURCE_DIR "/data/Syntax");
        return made;
    }();
    const CLanguage* c = languages->FindByExtension(".c");
    EXPECT_NE(c, nullptr);
    return *c;
}

// Mate rules are chosen from the text starting at the column and running to the end of its line.
// FindMatches also sets the search direction. If no rule applies there, or MateSearch finds no
// partner, the result is empty; otherwise it is the range of the partner token.
std::optional<TEXTRANGE> Mate(const LineBuffer& b, TEXTPOS at) {
    const CLanguage& c = CLang();
    std::vector<MatchRule> rules;
    bool backwards = false;
    if (!c.FindMatches(b.LineText(at.line).substr(at.col), rules, backwards))
        return std::nullopt;
    TEXTRANGE mate;
    if (!MateSearch(b, &c, at, rules, backwards, mate))
        return std::nullopt;
    return mate;
}

TEXTRANGE R(int l1, int c1, int l2, int c2) {
    return {{l1, c1}, {l2, c2}};
}

TEST(MateSearchTest, BracketsNestInBothDirections) {
    LineBuffer b;
    test::FillBuffer(b, "f(a(b), c[1]) {\n  { x(); }\n}");
    // The "(" at column 1 skips the nested pair at columns 3 and 5, so it reaches the ")" at
    // column 12.
    EXPECT_EQ(Mate(b, {0, 1}), R(0, 12, 0, 13));
    EXPECT_EQ(Mate(b, {0, 12}), R(0, 1, 0, 2));
    EXPECT_EQ(Mate(b, {0, 9}), R(0, 11, 0, 12));
    EXPECT_EQ(Mate(b, {0, 14}), R(2, 0, 2, 1));
    EXPECT_EQ(Mate(b, {2, 0}), R(0, 14, 0, 15));
    EXPECT_EQ(Mate(b, {0, 0}), std::nullopt); // no rule for "f"
}

TEST(MateSearchTest, RegularExpressionPairs) {
    LineBuffer b;
    test::FillBuffer(b, "#if A\n#  if B\n#endif\n# endif\n/* c */");
    EXPECT_EQ(Mate(b, {0, 0}), R(3, 0, 3, 7));
    EXPECT_EQ(Mate(b, {2, 0}), R(1, 0, 1, 5));
    EXPECT_EQ(Mate(b, {3, 0}), R(0, 0, 0, 3));
    EXPECT_EQ(Mate(b, {4, 0}), R(4, 5, 4, 7));
}

TEST(MateSearchTest, NoMateIsTraced) {
    LineBuffer b;
    test::FillBuffer(b, "( ( )\nx");
    // The single ")" closes the inner "(", so the outer one searches to the end of the document
    // without finding a partner.
    EXPECT_EQ(Mate(b, {0, 0}), std::nullopt);
    EXPECT_EQ(Mate(b, {0, 2}), R(0, 4, 0, 5));
}

} // namespace
} // namespace korv
