// The questions the colouring engine and the matching command ask of a language, and the
// settling of a definition after reading (case lowering, sorting, non-word entries).
#include "syntax/CLanguages.h"
#include "syntax/CSyntaxReader.h"

#include "support/LanguageFromText.h"
#include "syntax/SyntaxTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korv {
namespace {

using syntaxtest::TempSyntaxFolder;
using ::testing::ElementsAre;

using test::LanguageFromText;

// startword and inword each add to the letters: '$' may begin a word but not go on in one, '-' may
// go on but not begin, and a digit only goes on, so the two lists are kept apart.
TEST(LanguageQuery, WordCharacters) {
    LanguageFromText l("[L]\nstartword _$\ninword _-\n");
    EXPECT_TRUE(l->IsWordStart('a'));
    EXPECT_TRUE(l->IsWordStart('Z'));
    EXPECT_TRUE(l->IsWordStart('$'));
    EXPECT_FALSE(l->IsWordStart('1'));
    EXPECT_FALSE(l->IsWordStart('-'));
    EXPECT_FALSE(l->IsWordStart('\xE9')); // bytes above 127 are not letters
    EXPECT_TRUE(l->IsWordChar('1'));
    EXPECT_TRUE(l->IsWordChar('-'));
    EXPECT_FALSE(l->IsWordChar('$'));
    EXPECT_FALSE(l->IsWordChar('\0'));
}

TEST(LanguageQuery, KeywordsAndAttributes) {
    LanguageFromText c("[C]\nkeyword if else\n");
    EXPECT_TRUE(c->IsKeyword("if"));
    EXPECT_FALSE(c->IsKeyword("If"));
    // Without ignorecase the keyword if matches only as written, and a keyword given without
    // braces takes no attributes.
    EXPECT_FALSE(c->IsKeywordAttribute("if", "x"));

    LanguageFromText markup("[HTML]\ntag < >\n");
    EXPECT_TRUE(markup->IsKeyword("anything")); // tags and no keywords: every tag name
    // The same holds for attributes: with no keyword list, any attribute of any tag is accepted.
    EXPECT_TRUE(markup->IsKeywordAttribute("a", "href"));

    // In a{href name} the braces list the attributes of a; br has none, and ignorecase lets both
    // the tag name and the attribute match in any case.
    LanguageFromText html("[HTML]\ntag < >\nkeyword a{href name} br\nignorecase\n");
    EXPECT_TRUE(html->IsKeyword("A"));
    EXPECT_FALSE(html->IsKeyword("div"));
    EXPECT_TRUE(html->IsKeywordAttribute("A", "HREF"));
    EXPECT_FALSE(html->IsKeywordAttribute("a", "src"));
    EXPECT_FALSE(html->IsKeywordAttribute("br", "href"));
    EXPECT_FALSE(html->IsKeywordAttribute("div", "href"));
}

TEST(LanguageQuery, IgnoreCaseLowersKeywordsAndCommentsOnly) {
    LanguageFromText l("[L]\nignorecase\n"
                       "keyword Select{Top} SELECT{Distinct} From\n"
                       "comment REM\ncomment0 C*\ncomment (* *)\ncomment {Begin} {End}\n"
                       "string Q q\ntag <A >B\nuser1 Upper\nnormal Plain\n");
    // Select and SELECT lower to the one key "select" and From to "from", leaving two entries.
    ASSERT_EQ(l->Keywords().size(), 2u);
    const auto& select = l->Keywords().find("select")->second;
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->size(), 2u); // the two spellings merged, their attributes united
    EXPECT_TRUE(select->count("top") && select->count("distinct"));
    EXPECT_EQ(l->Keywords().count("from"), 1u);
    EXPECT_THAT(l->LineComments(), ElementsAre("rem"));
    EXPECT_THAT(l->Column0Comments(), ElementsAre("c*"));
    EXPECT_EQ(l->BlockComments()[0].open, "{begin}");
    EXPECT_EQ(l->BlockComments()[0].close, "{end}");
    // The block comment pair was lowered to {begin} and {end}, but the string Q, the tag <A and
    // the user1 word Upper are kept as read.
    EXPECT_EQ(l->Strings()[0].open, "Q");
    EXPECT_EQ(l->Tags()[0].open, "<A");
    EXPECT_TRUE(l->IsUser1("Upper"));
    EXPECT_FALSE(l->IsUser1("upper"));
    EXPECT_TRUE(l->IsNormalWord("Plain"));
    // The comment queries compare without case, the string ones with it.
    EXPECT_TRUE(l->LineCommentAt("Rem this", false));
    // The true flag asks about column 0, where the lowered column-0 starter c* matches.
    EXPECT_TRUE(l->LineCommentAt("c* card", true));
    EXPECT_EQ(l->BlockCommentOpenAt("{BEGIN} x"), 0);
    EXPECT_TRUE(l->BlockCommentCloseAt("{End}", 0));
    // StringOpenAt gives the index of the pair that opens at the start of the text, or -1; strings
    // compare with case, so q is not Q.
    EXPECT_EQ(l->StringOpenAt("q"), -1);
    EXPECT_EQ(l->StringOpenAt("Q"), 0);
}

TEST(LanguageQuery, Comments) {
    LanguageFromText l("[L]\ncomment //\ncomment0 *\ncomment0 C\ncomment { }\ncomment (* *)\ncomment ->\n"
                       "comment <!-- -->\n");
    EXPECT_TRUE(l->LineCommentAt("// x", false));
    EXPECT_FALSE(l->LineCommentAt("// x", true)); // column 0 tries only the column-0 starters
    // C is a column-0 starter here, and without ignorecase a lowercase c is not one.
    EXPECT_TRUE(l->LineCommentAt("C   comment", true));
    EXPECT_FALSE(l->LineCommentAt("C   comment", false));
    EXPECT_FALSE(l->LineCommentAt("c   comment", true));
    // A starter must lie wholly in the text: "/" holds only half of "//", and an empty line holds
    // none.
    EXPECT_FALSE(l->LineCommentAt("/", false));
    EXPECT_FALSE(l->LineCommentAt("", false));
    // Block comments sorted longest open first, equal lengths in file order.
    ASSERT_EQ(l->BlockCommentCount(), 3);
    EXPECT_EQ(l->BlockCommentOpen(0), "<!--");
    EXPECT_EQ(l->BlockCommentOpen(1), "(*");
    EXPECT_EQ(l->BlockCommentOpen(2), "{");
    EXPECT_EQ(l->BlockCommentOpenAt("(* x *)"), 1);
    EXPECT_EQ(l->BlockCommentOpenAt("x"), -1);
    // A close is checked only against the pair its index names: "*)" ends pair 1, "(*", but not
    // pair 0, whose close is "-->" of length 3.
    EXPECT_TRUE(l->BlockCommentCloseAt("*) y", 1));
    EXPECT_FALSE(l->BlockCommentCloseAt("*) y", 0));
    EXPECT_EQ(l->BlockCommentCloseLength(0), 3);
    // An index from a stale line state never reaches past the pairs.
    EXPECT_FALSE(l->BlockCommentCloseAt("}", 7));
    EXPECT_FALSE(l->BlockCommentCloseAt("}", -1));
    EXPECT_EQ(l->BlockCommentOpen(99), "");
}

TEST(LanguageQuery, StringsAndTags) {
    LanguageFromText l("[L]\nstring \"\nstring ''' '''\nstring @\" \" \\\ntag <\ntag <% %>\n");
    EXPECT_EQ(l->StringPairCount(), 3);
    EXPECT_EQ(l->StringOpenAt("'''doc"), 1);
    EXPECT_EQ(l->StringOpenAt("@\"x"), 2);
    EXPECT_EQ(l->StringOpenAt("'x"), -1);
    EXPECT_TRUE(l->StringCloseAt("\"", 2));
    // Index 3 lies past the three pairs, so it never closes.
    EXPECT_FALSE(l->StringCloseAt("\"", 3));
    // The backslash is the third operand of the @" line.
    EXPECT_EQ(l->StringEscape(), '\\');
    ASSERT_TRUE(l->HasTags());
    // Tags are kept longest open first: "<%" was listed second yet is pair 0, so "<%= x" finds it
    // rather than "<", while "<p>" falls to pair 1.
    EXPECT_EQ(l->TagOpenAt("<%= x"), 0);
    EXPECT_EQ(l->TagOpenAt("<p>"), 1);
    EXPECT_EQ(l->TagOpenLength(0), 2);
    EXPECT_TRUE(l->TagCloseAt("%>", 0));
    EXPECT_FALSE(l->TagCloseAt(">", 1)); // no close given: never closes by itself
    EXPECT_EQ(l->TagCloseLength(1), 0);
    EXPECT_FALSE(LanguageFromText("[L]\n")->HasTags());
}

TEST(LanguageQuery, SingleCharacters) {
    LanguageFromText l("[L]\npreprocessor #\nprepquote < >\nfunction (\nregexp /{ \\.*\nescape \\\n");
    EXPECT_TRUE(l->IsPreprocessorChar('#'));
    EXPECT_TRUE(l->IsPrepQuoteOpen('<'));
    EXPECT_TRUE(l->IsPrepQuoteClose('>'));
    EXPECT_TRUE(l->IsFunctionChar('('));
    // In the operand "/{", '/' is the start character and '{' only a delimiter; '*' comes from the
    // second operand.
    EXPECT_TRUE(l->IsRegexpStart('/'));
    EXPECT_FALSE(l->IsRegexpStart('{'));
    EXPECT_TRUE(l->IsRegexpDelimiter('{'));
    EXPECT_TRUE(l->IsRegexpSpecial('*'));
    EXPECT_EQ(l->EscapeChar(), '\\');
    // Unset characters never match, not even a NUL byte in the text.
    LanguageFromText bare("[L]\n");
    for (char c : {'\0', '#', '/'}) {
        EXPECT_FALSE(bare->IsPreprocessorChar(c));
        EXPECT_FALSE(bare->IsPrepQuoteOpen(c));
        EXPECT_FALSE(bare->IsFunctionChar(c));
        EXPECT_FALSE(bare->IsRegexpStart(c));
        EXPECT_FALSE(bare->IsRegexpDelimiter(c));
        EXPECT_FALSE(bare->IsExpectRegexpChar(c));
    }
    EXPECT_EQ(bare->StringEscape(), 0);
    EXPECT_EQ(bare->EscapeChar(), 0);
}

TEST(LanguageQuery, NonWordEntriesMoveToTheirListsLongestFirst) {
    LanguageFromText l("[L]\nstartword $\nkeyword if -> - ->* $var 9lives\nuser1 <= ok\nuser2 ::\n"
                       "user3 a.b\n");
    EXPECT_TRUE(l->IsKeyword("if"));
    // $var stays a word keyword because startword lets '$' begin a word; 9lives begins with a
    // digit, so it moves to the non-word list with the operators.
    EXPECT_TRUE(l->IsKeyword("$var"));
    EXPECT_FALSE(l->IsKeyword("->"));
    EXPECT_THAT(l->NonWordKeywords(), ElementsAre("9lives", "->*", "->", "-"));
    // With the list longest first, the first fit is the longest: "->*x" gives 3 rather than the 2
    // of "->", and "+", which no entry fits, gives 0.
    EXPECT_EQ(l->NonWordKeywordAt("->*x"), 3);
    EXPECT_EQ(l->NonWordKeywordAt("->x"), 2);
    EXPECT_EQ(l->NonWordKeywordAt("-x"), 1);
    EXPECT_EQ(l->NonWordKeywordAt("+"), 0);
    EXPECT_THAT(l->NonWordUser1(), ElementsAre("<="));
    EXPECT_TRUE(l->IsUser1("ok"));
    EXPECT_FALSE(l->IsUser1("<="));
    EXPECT_EQ(l->NonWordUser1At("<= 3"), 2);
    EXPECT_EQ(l->NonWordUser2At("::x"), 2);
    // The '.' in a.b is not a word character, so the whole three-byte entry is matched as non-word
    // text.
    EXPECT_EQ(l->NonWordUser3At("a.b"), 3);
}

TEST(LanguageQuery, ExpectRegexpWordsThatAreNotKeywordsBecomeCharacters) {
    LanguageFromText l("[L]\nkeyword split if\nexpectregexp ( , split =~ foo\n");
    // split is a keyword, so it stays an expect-regexp word; foo is not, so it and the non-word
    // entries (, , and =~ are broken into their characters, which is why 's' is not among them.
    EXPECT_TRUE(l->IsExpectRegexpWord("split"));
    EXPECT_FALSE(l->IsExpectRegexpWord("("));
    EXPECT_FALSE(l->IsExpectRegexpWord("foo"));
    for (char c : std::string("(,=~fo"))
        EXPECT_TRUE(l->IsExpectRegexpChar(c)) << c;
    EXPECT_FALSE(l->IsExpectRegexpChar('s'));
}

TEST(LanguageQuery, NumberAt) {
    LanguageFromText l("[L]\nnumber 0x[0-9a-f]+\nnumber [0-9]+(\\.[0-9]+)?|\\.[0-9]+\nnumber x*\n"
                       "number [unclosed\n");
    EXPECT_EQ(l->NumberAt("0x1F;"), 4); // caseless patterns
    // The second pattern takes the digits 12 and the optional .5 but stops at ')', giving 4.
    EXPECT_EQ(l->NumberAt("12.5)"), 4);
    EXPECT_EQ(l->NumberAt(".5"), 2);
    EXPECT_EQ(l->NumberAt("a12"), 0); // an alternative never matches further on in the text
    EXPECT_EQ(l->NumberAt("xxx"), 3);
    EXPECT_EQ(l->NumberAt("[unclosed"), 0); // a pattern that does not compile never matches
    EXPECT_EQ(l->NumberAt(""), 0);          // nor does an empty match count as a number
    EXPECT_FALSE(l->NumberPatterns()[3].IsCompiled());
    // The fourth pattern is kept, uncompiled, with the "^" that anchors every number pattern at
    // the start of the text.
    EXPECT_EQ(l->NumberPatterns()[3].Text(), "^[unclosed");
}

TEST(LanguageQuery, FindMatchesPlainRules) {
    LanguageFromText l("[L]\nmatch ( )\nmatch begin end\nmatch #\nmatch backwards { }\n");
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> rules; // context, open
        bool backwards;
    };
    // A plain match line is found forwards from its open and backwards from its close: ") x" finds
    // the ( ) line backwards, and the line marked backwards still answers "{" forwards.
    const Case cases[] = {
        {"(a)", {{"(", "("}}, false},
        {") x", {{")", "("}}, true},
        {"end;", {{"end", "begin"}}, true},
        {"#x", {{"#", "#"}, {"#", "#"}}, false}, // one operand: both ends, forwards
        {"}", {{"}", "{"}}, true},
        {"{", {{"{", "{"}}, false},
    };
    for (const Case& c : cases) {
        std::vector<MatchRule> result;
        // The direction starts opposite to the expected one, so each case shows that FindMatches
        // sets it when the result begins empty.
        bool backwards = !c.backwards;
        EXPECT_TRUE(l->FindMatches(c.text, result, backwards)) << c.text;
        std::vector<std::pair<std::string, std::string>> got;
        for (const MatchRule& rule : result)
            got.emplace_back(rule.context.Text(), rule.open.Text());
        EXPECT_EQ(got, c.rules) << c.text;
        EXPECT_EQ(backwards, c.backwards) << c.text;
    }
    std::vector<MatchRule> result;
    bool backwards = true;
    // Text that no context begins finds nothing, leaving the result empty and the direction
    // unchanged.
    EXPECT_FALSE(l->FindMatches("x", result, backwards));
    EXPECT_FALSE(l->FindMatches("", result, backwards));
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(backwards);
    // A result that already holds rules keeps its direction.
    EXPECT_TRUE(l->FindMatches(")", result, backwards = false));
    // "(" alone would be found forwards, but the result already holds the rule from ")", so its
    // rule is appended and the direction stays backwards.
    EXPECT_TRUE(l->FindMatches("(", result, backwards));
    EXPECT_EQ(result.size(), 2u);
    EXPECT_TRUE(backwards);
}

TEST(LanguageQuery, FindMatchesWithContextExpandsCapturedGroups) {
    LanguageFromText l("[L]\n"
                       "match <(\\w+)[^/]*> <\\1\\b </\\1>\n"
                       "match backwards </(\\w+)> <\\1\\b </\\1>\n"
                       "match #(if|ifdef)\\b #\\1\\b #end\\1[ \\1(\n"
                       "match (a.b) \\1 \\\\1\n");
    std::vector<MatchRule> result;
    bool backwards = true;
    // The context <(\w+)[^/]*> captures Table from "<Table border=1>", and each \1 in the open and
    // the close is replaced by it.
    ASSERT_TRUE(l->FindMatches("<Table border=1>", result, backwards));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(result[0].context.Text(), "<(\\w+)[^/]*>");
    EXPECT_EQ(result[0].open.Text(), "<Table\\b");
    EXPECT_EQ(result[0].close.Text(), "</Table>");
    EXPECT_TRUE(result[0].close.MatchAt("</table>")); // caseless

    result.clear();
    ASSERT_TRUE(l->FindMatches("</div> tail", result, backwards));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(backwards);
    EXPECT_EQ(result[0].backwards, 1);
    EXPECT_EQ(result[0].open.Text(), "<div\\b");

    // Anchored at the text: "x<p>" has no tag at the cursor.
    result.clear();
    EXPECT_FALSE(l->FindMatches("x<p>", result, backwards));

    // An expansion that does not compile is left empty.
    result.clear();
    // "#ifdef X" captures ifdef, so the close becomes "#endifdef[", whose bracket is never closed,
    // while the open still compiles.
    ASSERT_TRUE(l->FindMatches("#ifdef X", result, backwards));
    EXPECT_EQ(result[0].open.Text(), "#ifdef\\b");
    EXPECT_TRUE(result[0].close.Empty());

    // A captured text is inserted literally; an escaped backslash is not a group reference.
    result.clear();
    // The context captures "a+b"; its '+' is escaped in the open, so the expansion matches that
    // text only and not "aab", which the context's '.' would allow.
    ASSERT_TRUE(l->FindMatches("a+b", result, backwards));
    EXPECT_EQ(result[0].open.Text(), "a\\+b");
    EXPECT_TRUE(result[0].open.MatchAt("a+b"));
    EXPECT_FALSE(result[0].open.MatchAt("aab"));
    EXPECT_EQ(result[0].close.Text(), "\\\\1");
}

} // namespace
} // namespace korv
