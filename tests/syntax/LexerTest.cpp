// The pass over one line: each rule of the state machine on a small definition written for the
// purpose, the end state a line hands to the next, and hostile lines.
#include "syntax/ColourTestSupport.h"
#include "syntax/LexerState.h"
#include "syntax/TagKindSource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace korv {
namespace {

using colourtest::LanguageFromText;
using colourtest::LexLines;
using colourtest::RenderRuns;

// A small language in the syntax-file format: a "[T]" section header, then one rule per line. It
// has keywords, three user word lists, a normal word, a line comment, block comments with both
// two-character and one-character delimiters, a comment starter that counts only at column 0, a
// preprocessor marker with an angle-bracket quote, strings and characters with an escape, words
// that may start with an underscore, a call marker and a number pattern.
const char* const kCLike = "[T]\n"
                           "keyword int return if while\n"
                           "user1 size_t\n"
                           "user2 printf\n"
                           "user3 NULL\n"
                           "normal self\n"
                           "comment //\n"
                           "comment /* */\n"
                           "comment (* *)\n"
                           "comment { }\n"
                           "comment0 C\n"
                           "preprocessor #\n"
                           "prepquote < >\n"
                           "string \" \" \\\n"
                           "character ' '\n"
                           "escape \\\n"
                           "startword _\n"
                           "inword _\n"
                           "function (\n"
                           "number [0-9]+\n";

// A language with regular expressions. "m" opens a match and "s" opens a substitution. The tests
// below use "/" and "{" as delimiters, "." and "+" as specials, and "=~" as the text after which a
// delimiter opens an expression instead of dividing.
const char* const kRegexpLike = "[P]\n"
                                "keyword s m if\n"
                                "regexpkeyword m\n"
                                "regsubkeyword s\n"
                                "regexp /{( ^$.*+?\n"
                                "expectregexp ( =~\n"
                                "escape \\\n"
                                "string \" \" \\\n"
                                "comment #\n";

// A case-insensitive markup language with two tag opens, "<" and "</". Keywords list their
// attributes in braces: "a" accepts href and target, and "p" accepts id. A hyphen may appear
// inside words.
const char* const kMarkup = "[M]\n"
                            "ignorecase\n"
                            "tag < >\n"
                            "tag </ >\n"
                            "comment <!-- -->\n"
                            "string \" \"\n"
                            "inword -\n"
                            "keyword a{href target} p{id}\n"
                            "normal left\n";

// One scenario. The lines are lexed in order, so each line starts from the state the previous line
// ended in. Each expected string marks a colour change with "[Item]" before the text that takes
// that colour.
struct LinesCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
};

// Lexes each case from an empty start and compares all of its rendered lines at once. EXPECT lets
// the later cases run after a failure, and the case name tells which one failed.
void ExpectLines(const LanguageFromText& language, const std::vector<LinesCase>& cases) {
    for (const LinesCase& c : cases)
        EXPECT_EQ(LexLines(&language.Tables(), c.lines), c.expected) << c.name;
}

TEST(Lexer, WordsNumbersAndOperators) {
    // An operator's colour runs on over the following blanks, but a word's colour stops at the
    // blank. A word followed by "(" becomes a Function only if it is short enough to be
    // classified.
    LanguageFromText t(kCLike);
    ExpectLines(
        t,
        {
            {"an operator keeps its colour over the blanks after it",
             {"int x = y (1);"},
             {"[Keyword]int[Normaltext] [Variable]x[Normaltext] [Operator]= [Function]y[Normaltext] "
              "[Operator]([Numbers]1[Operator]);"}},
            {"user words, a normal word, and a one-character word that is no letter",
             {"printf size_t NULL self _ a"},
             {"[User2]printf[Normaltext] [User1]size_t[Normaltext] [User3]NULL[Normaltext] self [Operator]_ "
              "[Variable]a"}},
            {"a control character ends a word", {"int\x01x"}, {"[Keyword]int[Normaltext]\x01[Variable]x"}},
            {"a word is classified by its first 39 characters: the call is missed after 45",
             {std::string(45, 'a') + "(", std::string(20, 'b') + "("},
             {"[Variable]" + std::string(45, 'a') + "[Operator](",
              "[Function]" + std::string(20, 'b') + "[Operator]("}},
        });
}

TEST(Lexer, Comments) {
    LanguageFromText t(kCLike);
    ExpectLines(t, {
                       {"/*/ does not close; the comment runs on until */",
                        {"a /*/ b", "x */ y"},
                        {"[Variable]a[Normaltext] [Comment]/*/ b", "[Comment]x */[Normaltext] [Variable]y"}},
                       {"/**/ opens and closes", {"/**/int"}, {"[Comment]/**/[Keyword]int"}},
                       {"a one-character close right after its open closes",
                        {"{}x;(**)y"},
                        {"[Comment]{}[Variable]x[Operator];[Comment](**)[Variable]y"}},
                       {"comments do not nest",
                        {"/* /* */ x */"},
                        {"[Comment]/* /* */[Normaltext] [Variable]x[Normaltext] [Operator]*/"}},
                       {"a line comment, and a column-0 starter only at column 0",
                        {"x // y /* z", "C is a comment", " C x"},
                        {"[Variable]x[Normaltext] [Comment]// y /* z", "[Comment]C is a comment",
                         "[Normaltext] [Variable]C[Normaltext] [Variable]x"}},
                   });
}

TEST(Lexer, StringsAndPreprocessor) {
    // An unclosed string whose line does not end in the escape stops at the line end. In that case
    // the next line starts as plain code, as "u" shows.
    LanguageFromText t(kCLike);
    ExpectLines(
        t, {
               {"a string continues only after the escape at the line's end",
                {"s = \"abc\\", "def\" + 1;", "t = \"abc", "u"},
                {"[Variable]s[Normaltext] [Operator]= [Strings]\"abc\\",
                 "[Strings]def\"[Normaltext] [Operator]+ [Numbers]1[Operator];",
                 "[Variable]t[Normaltext] [Operator]= [Strings]\"abc", "[Variable]u"}},
               {"an escaped quote does not close", {"'\\'' x"}, {"[Strings]'\\''[Normaltext] [Variable]x"}},
               {"a quoted include after the directive",
                {"#include <stdio.h> // x", "#define MAX 10"},
                {"[Preprocessor]#include[Normaltext] [Strings]<stdio.h>[Normaltext] [Comment]// x",
                 "[Preprocessor]#define[Normaltext] MAX [Numbers]10"}},
           });
}

TEST(Lexer, RegularExpressions) {
    // Delimiters, specials and body text each get their own colour. An escape keeps the next
    // character as body text, whether it is a delimiter or a special.
    LanguageFromText p(kRegexpLike);
    ExpectLines(
        p,
        {
            {"a substitution with one delimiter and a special",
             {"s/a.b/c/;"},
             {"[Keyword]s[Regexpdelimiter]/[Regularexpression]a[Regexpspecial].[Regularexpression]b"
              "[Regexpdelimiter]/[Regularexpression]c[Regexpdelimiter]/[Operator];"}},
            {"a substitution with bracket pairs",
             {"s{a+}{b}"},
             {"[Keyword]s[Regexpdelimiter]{[Regularexpression]a[Regexpspecial]+[Regexpdelimiter]}{"
              "[Regularexpression]b[Regexpdelimiter]}"}},
            {"an escaped delimiter",
             {"m/a\\/b/"},
             {"[Keyword]m[Regexpdelimiter]/[Regularexpression]a\\/b[Regexpdelimiter]/"}},
            {"an escaped special",
             {"m/\\./"},
             {"[Keyword]m[Regexpdelimiter]/[Regularexpression]\\.[Regexpdelimiter]/"}},
            {"after an expect-regexp character the start delimiter opens an expression",
             {"x =~ /a/"},
             {"[Variable]x[Normaltext] [Operator]=~ "
              "[Regexpdelimiter]/[Regularexpression]a[Regexpdelimiter]/"}},
            {"elsewhere it divides", {"a / b"}, {"[Variable]a[Normaltext] [Operator]/ [Variable]b"}},
            {"an expression carried over a line end",
             {"s/a", "b/c/"},
             {"[Keyword]s[Regexpdelimiter]/[Regularexpression]a", "[Regularexpression]b[Regexpdelimiter]/"
                                                                  "[Regularexpression]c[Regexpdelimiter]/"}},
        });
}

TEST(Lexer, Tags) {
    // Inside a tag, words that are not attributes of the tag's keyword stay Normaltext. A tag name
    // that is unknown, or that cannot start a word, is coloured Error.
    LanguageFromText m(kMarkup);
    ExpectLines(
        m, {
               {"tag keyword, attribute, string and words inside a tag",
                {"<a href=\"x\" Left bad>"},
                {"[Tagdelimiter]<[Tagkeyword]a[Normaltext] "
                 "[Tagattribute]href[Normaltext]=[Strings]\"x\"[Normaltext] Left "
                 "bad[Tagdelimiter]>"}},
               {"errors: a name that cannot start a word, an unknown name",
                {"<1x>", "<zz>"},
                {"[Tagdelimiter]<[Error]1x[Tagdelimiter]>", "[Tagdelimiter]<[Error]zz[Tagdelimiter]>"}},
               {"the longer open wins; case is ignored",
                {"</A>"},
                {"[Tagdelimiter]</[Tagkeyword]A[Tagdelimiter]>"}},
               {"a tag open across a line end keeps its keyword",
                {"<a href=\"x\"", "target=\"y\">t"},
                {"[Tagdelimiter]<[Tagkeyword]a[Normaltext] [Tagattribute]href[Normaltext]=[Strings]\"x\"",
                 "[Tagattribute]target[Normaltext]=[Strings]\"y\"[Tagdelimiter]>[Normaltext]t"}},
               {"a comment outside tags", {"<!-- c -->x"}, {"[Comment]<!-- c -->[Normaltext]x"}},
           });
}

// Lexes one line from an empty start. LexLines puts one end state per line into ends, so the back
// element is the state this line hands to the next.
LexState EndOf(const LanguageFromText& language, const std::string& line) {
    std::vector<LexState> ends;
    LexLines(&language.Tables(), {line}, &ends);
    return ends.back();
}

TEST(Lexer, EndStates) {
    LanguageFromText t(kCLike), p(kRegexpLike), m(kMarkup);
    LexState end = EndOf(t, "x (* open");
    EXPECT_EQ(end.inBlockComment, 1);
    // The pairs are sorted longest open first: "/*" and "(*" before "{".
    EXPECT_EQ(t.Language().BlockCommentOpen(end.commentIndex), "(*");
    // A character literal left open by a trailing escape carries over. Here stringIndex 1 names
    // the ' pair.
    end = EndOf(t, "'abc\\");
    EXPECT_EQ(end.inBlockComment, 0);
    EXPECT_EQ(end.inString, 1);
    EXPECT_EQ(end.stringIndex, 1);
    // A line comment ends with its line, so nothing carries over.
    EXPECT_TRUE(EndOf(t, "done // x").IsEmpty());

    // The first part of the bracket substitution has closed and the second part has opened with
    // "{". The next line therefore continues in the closing part and looks for "}".
    end = EndOf(p, "s{a}{");
    EXPECT_EQ(end.regexpPhase, kLexRegexpClose);
    EXPECT_EQ(end.regexpOpenChar, '{');
    EXPECT_EQ(end.regexpContext, 2);
    // No expression is open, yet the context reached after "=~ (" is still part of the end state.
    end = EndOf(p, "x =~ (");
    EXPECT_EQ(end.regexpPhase, 0);
    EXPECT_EQ(end.regexpContext, 3);
    end = EndOf(p, "m/a");
    EXPECT_EQ(end.regexpPhase, kLexRegexpBody);
    EXPECT_EQ(end.regexpContext, 0);
    EXPECT_EQ(end.regexpOpenChar, '/');

    std::vector<LexState> ends;
    // The first line ends inside a tag opened by "<". tagIndexPlusOne is the index of the open
    // plus one, so 0 means outside any tag.
    LexLines(&m.Tables(), {"<p id=1", "x>"}, &ends);
    EXPECT_EQ(ends[0].tagIndexPlusOne, 2); // "</" sorts before "<"
    EXPECT_EQ(ends[0].tagKeyword, "p");
    EXPECT_EQ(ends[1].tagIndexPlusOne, 0);
    EXPECT_EQ(ends[1].tagKeyword, "p"); // kept after the tag closes
}

// A fixed lookup: "Widget" is a Class, "helper" is Other, and every other word is Unknown.
class FakeTags : public TagKindSource {
public:
    TagWordKind KindOfWord(std::string_view word) const override {
        if (word == "Widget")
            return TagWordKind::Class;
        if (word == "helper")
            return TagWordKind::Other;
        return TagWordKind::Unknown;
    }
};

TEST(Lexer, CtagsClasses) {
    LanguageFromText t(kCLike);
    FakeTags tags;
    std::vector<std::string> line = {"Widget w; helper(1)"};
    // With the tag source, "Widget" takes the ctagsClass colour. "helper" is classed Other and
    // still shows as a Function because "(" follows it, and the Unknown "w" stays a Variable.
    EXPECT_EQ(LexLines(&t.Tables(), line, nullptr, &tags)[0],
              "[ctagsClass]Widget[Normaltext] [Variable]w[Operator]; "
              "[Function]helper[Operator]([Numbers]1[Operator])");
    // Without a source, the same line colours "Widget" as an ordinary Variable.
    EXPECT_EQ(LexLines(&t.Tables(), line)[0], "[Variable]Widget[Normaltext] [Variable]w[Operator]; "
                                              "[Function]helper[Operator]([Numbers]1[Operator])");
}

TEST(Lexer, WithoutLanguageEverythingIsNormalText) {
    // Both states are set on purpose. The call must give one Normaltext run whatever the start
    // state says, and it must clear the end state that was passed in.
    LexState start;
    start.inBlockComment = 1;
    LexState end;
    end.inString = 1;
    ColourRunList runs;
    LexLine("int /* x", start, nullptr, nullptr, &runs, end);
    EXPECT_EQ(RenderRuns("int /* x", runs), "[Normaltext]int /* x");
    EXPECT_TRUE(end.IsEmpty());
    // An empty line gives no runs at all, not a run of length zero.
    LexLine("", start, nullptr, nullptr, &runs, end);
    EXPECT_TRUE(runs.empty());
}

// Runs cover the line exactly and neighbours differ, whatever the bytes.
void ExpectWellFormed(const std::string& line, const ColourRunList& runs, const char* what) {
    // Each run has a positive length and a valid item, and differs from the run before it, so
    // equal neighbours must have been merged. Together the lengths must add up to the line size.
    size_t total = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_GT(runs[i].length, 0) << what;
        ASSERT_GE(runs[i].item, 0) << what;
        ASSERT_LT(runs[i].item, kColourItemCount) << what;
        if (i > 0)
            ASSERT_NE(runs[i].item, runs[i - 1].item) << what;
        total += static_cast<size_t>(runs[i].length);
    }
    EXPECT_EQ(total, line.size()) << what;
}

TEST(Lexer, HostileLinesStayLinearAndWellFormed) {
    LanguageFromText t(kCLike), p(kRegexpLike), m(kMarkup);
    // Each line is 1 MiB (1 << 20 bytes) and is lexed once per language, so a pass whose work grew
    // faster than the line length would make this test very slow.
    const size_t size = 1 << 20; // the benchmark times lines ten times as long
    // A fixed seed makes the random bytes the same on every run.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    auto repeat = [&](const std::string& piece) {
        std::string line;
        line.reserve(size);
        while (line.size() < size)
            line += piece;
        return line;
    };
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"random bytes", bytes},
        {"one endless word", std::string(size, 'w')},
        {"digits", std::string(size, '7')},
        {"blanks after a word", "f" + std::string(size, ' ') + "("},
        {"unbalanced comment opens", repeat("/*/")},
        {"unbalanced quotes", repeat("\"\\")},
        {"preprocessor words", "#define " + repeat("abcdefghij")},
        {"regexp delimiters", repeat("s{/(")},
        {"tag opens", repeat("<a <")},
    };
    ColourRunList runs;
    // start stays empty for every line, and end is overwritten by each call.
    LexState start, end;
    for (const auto& [what, line] : lines) {
        for (const LanguageFromText* language : {&t, &p, &m}) {
            LexLine(line, start, &language->Tables(), nullptr, &runs, end);
            ExpectWellFormed(line, runs, what);
        }
    }
}

// Number patterns are tried in order and an empty match is no number, whether the patterns run
// one by one or joined into one alternation.
TEST(LexerTables, NumberPatternsInOrder) {
    // patterns holds the number lines of a language, text is the input, and length is the expected
    // length of the number at its start, with 0 for no number.
    struct Case {
        const char* patterns;
        const char* text;
        int length;
    };
    const std::vector<Case> cases = {
        {"number [0-9]+\nnumber [0-9]+x\n", "12x", 2}, // the first that matches wins
        {"number y*\nnumber x*y\n", "xxy", 3},         // an empty match does not count
        {"number x*\nnumber [0-9]\n", "7", 1},         // even when the later one begins elsewhere
        {"number (a)\\1\nnumber [0-9]+\n", "aa", 2},   // a back reference: not joined
        {"number (a)\\1\nnumber [0-9]+\n", "42", 2},
        {"number [0-9]+(?=;)\nnumber [0-9]\n", "12;", 2}, // look-ahead joins
        {"number [0-9]+(?=;)\nnumber [0-9]\n", "12", 1},
        {"number (?x)1#one\nnumber 2\n", "2", 1},           // extended mode: not joined
        {"number 0x[0-9a-f]+\nnumber [0-9]+\n", "0XFF", 4}, // caseless as every pattern
        {"number [\n", "[", 0},                             // does not compile: never matches
    };
    for (const Case& c : cases) {
        // Each case becomes its own "[N]" language. The compiled tables and the language's own
        // query must give the same length.
        LanguageFromText language(std::string("[N]\n") + c.patterns);
        EXPECT_EQ(language.Tables().NumberAt(c.text), c.length) << c.patterns << " on " << c.text;
        EXPECT_EQ(language.Language().NumberAt(c.text), c.length) << c.patterns << " on " << c.text;
    }
}

// The byte classes and the word table answer exactly as the language's own queries, for every
// shipped language.
TEST(LexerTables, AgreeWithTheLanguageQueries) {
    // A fixed seed makes the random number tails repeat from run to run.
    std::mt19937 random(11);
    for (const auto& language : colourtest::ShippedLanguages().All()) {
        LexerTables tables(*language);
        const std::string name = language->Name();
        // Every byte value is checked against the language's own word-start and word-character
        // answers.
        for (int b = 0; b < 256; ++b) {
            char c = static_cast<char>(b);
            uint32_t cls = tables.ClassOf(static_cast<unsigned char>(b));
            ASSERT_EQ((cls & LexerTables::kWordStart) != 0, language->IsWordStart(c)) << name << " " << b;
            ASSERT_EQ((cls & LexerTables::kWordChar) != 0, language->IsWordChar(c)) << name << " " << b;
            // A number never begins with a byte the filter leaves out.
            for (int trial = 0; trial < 20; ++trial) {
                std::string text(1, c);
                for (int i = 0; i < 6; ++i)
                    text += "0123456789.xXeE+-'_abfLuU"[random() % 25];
                // The kNumberFirst filter may let through bytes that begin no number, but it must
                // never reject a byte that does begin one.
                if (language->NumberAt(text) > 0)
                    ASSERT_TRUE(cls & LexerTables::kNumberFirst) << name << " " << text;
                ASSERT_EQ(tables.NumberAt(text), language->NumberAt(text)) << name << " " << text;
            }
        }
        // Collects every listed word of every kind: keywords, the three user lists, normal words,
        // and the two regexp keyword lists.
        std::vector<std::string> words;
        for (const auto& entry : language->Keywords())
            words.push_back(entry.first);
        for (const auto* set :
             {&language->User1(), &language->User2(), &language->User3(), &language->NormalWords(),
              &language->RegexpKeywords(), &language->RegSubKeywords()})
            words.insert(words.end(), set->begin(), set->end());
        const size_t listed = words.size();
        // listed is fixed before the loop, so only the original words are extended. Each one gets
        // an upper-case copy, which tests case handling, and a copy with "x" appended, which must
        // miss unless it is listed itself.
        for (size_t i = 0; i < listed; ++i) {
            std::string upper = words[i];
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            words.push_back(upper);
            words.push_back(words[i] + "x");
        }
        for (const std::string& word : words) {
            // The bits are computed once and then passed to IsKeyword, which is checked together
            // with every flag.
            uint32_t bits = tables.WordBits(word);
            ASSERT_EQ(tables.IsKeyword(word, bits), language->IsKeyword(word)) << name << " " << word;
            ASSERT_EQ((bits & WordClassTable::kUser1) != 0, language->IsUser1(word)) << name << " " << word;
            ASSERT_EQ((bits & WordClassTable::kUser2) != 0, language->IsUser2(word)) << name << " " << word;
            ASSERT_EQ((bits & WordClassTable::kUser3) != 0, language->IsUser3(word)) << name << " " << word;
            ASSERT_EQ((bits & WordClassTable::kNormal) != 0, language->IsNormalWord(word))
                << name << " " << word;
            ASSERT_EQ((bits & WordClassTable::kRegexpKeyword) != 0, language->IsRegexpKeyword(word)) << name;
            ASSERT_EQ((bits & WordClassTable::kRegSubKeyword) != 0, language->IsRegSubKeyword(word)) << name;
            ASSERT_EQ((bits & WordClassTable::kExpectRegexp) != 0, language->IsExpectRegexpWord(word))
                << name;
        }
    }
}

} // namespace
} // namespace korv
