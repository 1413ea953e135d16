/*
 * Runs each source through MacroSource, which stores it as the file at kPath and reads the lexer's
 * characters until AtEnd, then compares that text and the error reports with the expected ones.
 * Check builds a new MacroSource for every case, so definitions and errors never carry over
 * between cases. The last tests go past Check: one chains definitions until the length limit is
 * hit, one builds a lexer over a path that needs escaping, and one steps the lexer back across
 * lines.
 */
#include "macro/MacroSource.h"

#include <gtest/gtest.h>

#include <ostream>

namespace korv {
namespace {

using test::MacroSource;

// Compared as a whole, so a report with the right number but the wrong line or text fails the
// case.
struct ExpectedError {
    int line;
    int number;
    std::string text;
};

// Lets EXPECT_EQ compare vectors of these element by element, so the order in which reports are
// raised matters.
bool operator==(const ExpectedError& a, const ExpectedError& b) {
    return a.line == b.line && a.number == b.number && a.text == b.text;
}

// gtest uses PrintTo when a comparison fails, so a mismatch prints each error as its line, number
// and text.
void PrintTo(const ExpectedError& e, std::ostream* os) {
    *os << "{line " << e.line << ", " << e.number << " \"" << e.text << "\"}";
}

// Keeps the order of Reports. The file check is an EXPECT, so a report naming another file is
// flagged but still kept.
std::vector<ExpectedError> ErrorsOf(const MacroErrorList& list) {
    std::vector<ExpectedError> out;
    for (const MacroErrorReport& r : list.Reports()) {
        EXPECT_EQ(r.file, MacroSource::kPath);
        out.push_back({r.line, r.number, r.text});
    }
    return out;
}

// The expected text ends every output line in a newline, including a last line that had none in
// the source.
struct PreprocessCase {
    const char* source;
    const char* text; // what the lexer receives
    std::vector<ExpectedError> errors;
};

void Check(const PreprocessCase& c) {
    MacroSource source(c.source);
    EXPECT_EQ(source.Preprocessed(), c.text) << "source:\n" << c.source;
    EXPECT_EQ(ErrorsOf(source.Errors()), c.errors) << "source:\n" << c.source;
}

TEST(MacroPreprocessor, CommentsAndContinuedLines) {
    const PreprocessCase cases[] = {
        {"a /* x */ b", "a   b\n", {}},
        {"a /* x\nmid\ny */ b\nc", "a \n\n  b\nc\n", {}},
        {"a // rest\nb", "a \nb\n", {}},
        {"s = \"// not\"; // yes", "s = \"// not\"; \n", {}},
        {"s = \"/* not */\";", "s = \"/* not */\";\n", {}},
        // An escaped backslash ends a string; a quote in a character literal opens none.
        {"s = \"a\\\\\"; // gone\nt = 1; /* gone */", "s = \"a\\\\\"; \nt = 1;  \n", {}},
        {"c = '\"'; // gone\nd = 2; // gone", "c = '\"'; \nd = 2; \n", {}},
        {"q = \"a\\\"b\"; // gone", "q = \"a\\\"b\"; \n", {}},
        // A string that runs on over a line keeps its comment-like text.
        {"s = \"a\n// kept\";", "s = \"a\n// kept\";\n", {}},
        {"a \\\nb\nc", "a b\nc\n", {}},
        {"a\\\n\\\nb", "ab\n", {}},
        {"x \\", "x \n", {}},
        {"a\r\nb\r\n", "a\nb\n", {}},
        {"", "", {}},
        {"\n\n", "\n\n", {}},
    };
    for (const PreprocessCase& c : cases)
        Check(c);
}

TEST(MacroPreprocessor, ErrorsOfAContinuedLineAreAtItsFirstLine) {
    Check({"#define X(a) a\ny = X \\\n;\n#bogus\n__LINE__ \\\n__LINE__\n__LINE__",
           "5 5\n7\n",
           {{2, 2107, "No arguments for macro 'X'"}, {4, 2112, "Unrecognised directive: 'bogus'"}}});
}

// Relations are evaluated left to right at one level: !0 == 1 != 0 < 2 is ((1 == 1) != 0) < 2,
// which is 1. Division truncates, as -7 / 2 == -3 shows. An #if that fails to evaluate takes
// neither branch, not even #else. Untaken branches are skipped without being parsed.
TEST(MacroPreprocessor, Conditionals) {
    const PreprocessCase cases[] = {
        {"#if 2 + 3 * 4 == 14\nT\n#else\nF\n#endif", "T\n", {}},
        {"#if 7 - 0\nT\n#endif", "T\n", {}},
        {"#if (2 + 3) * 4 == 14\nT\n#else\nF\n#endif", "F\n", {}},
        {"#if -7 / 2 == -3\nT\n#endif\n#if -7 % 2 == -1\nU\n#endif\n#if 7 % -2 == 1\nV\n#endif",
         "T\nU\nV\n",
         {}},
        {"#if !0 == 1 != 0 < 2\nT\n#endif", "T\n", {}}, // relations are one level, left to right
        {"#if -2147483647 - 1 < 0\nT\n#endif", "T\n", {}},
        {"#define N 3\n#if N * 2 >= 6\nT\n#endif", "T\n", {}},
        {"#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif", "b\n", {}},
        {"#if 1\na\n#elif 1 / 0\nb\n#endif", "a\n", {}}, // a branch that cannot be taken is not evaluated
        {"#if 0\na\n#elif 0\nb\n#else\nd\n#endif", "d\n", {}},
        {"#if 0\n#if 1\nx\n#else\ny\n#endif\n#else\nz\n#endif", "z\n", {}},
        {"#if 0\n#if 1 / 0\n#endif\n#bogus\n#include <none>\n#define A\n#endif\nok\n#ifdef A\nA\n#endif",
         "ok\n",
         {}},
        {"#define X\n#ifdef X   \nyes\n#endif\n#ifndef X\nno\n#endif\n#ifndef Y\nnotY\n#endif",
         "yes\nnotY\n",
         {}},
        {"#endif\nok", "ok\n", {}},
        {"#if 1 / 0\nT\n#else\nF\n#endif\nafter", "after\n", {{1, 2116, "divide or mod by zero"}}},
        {"#if 1 % 0\n#endif", "", {{1, 2116, "divide or mod by zero"}}},
        {"#if X\nT\n#else\nF\n#endif\nafter", "after\n", {{1, 2114, "Invalid constant int expression"}}},
        {"#if\n#endif", "", {{1, 2114, "Invalid constant int expression"}}},
        {"#if (1\n#endif", "", {{1, 2114, "Invalid constant int expression"}}},
        {"#if 'a'\n#endif", "", {{1, 2114, "Invalid constant int expression"}}},
        {"#if 1 && 1\n#endif", "", {{1, 2114, "Invalid constant int expression"}}},
        {"#if 1 2\n#endif",
         "",
         {{1, 2115, "Unexpected tokens following preprocessor directive - expected a newline"}}},
        {"#if 1\na\n#else\nb\n#else\nc\n#endif",
         "a\n",
         {{5, 2111, "Unexpected #else directive found (no matching #if found)"}}},
        {"#else\nx", "x\n", {{1, 2111, "Unexpected #else directive found (no matching #if found)"}}},
        {"#elif 1\nx", "x\n", {{1, 2110, "Unexpected #elif directive found (no matching #if found)\n"}}},
        {"#if 0\n#else\n#elif 1\nx\n#endif",
         "x\n",
         {{3, 2110, "Unexpected #elif directive found (no matching #if found)\n"}}},
        {"#if 0\n#else junk\nx\n#endif",
         "x\n",
         {{2, 2115, "Unexpected tokens following preprocessor directive - expected a newline"}}},
        {"#ifdef\nx\n#endif\ny", "y\n", {{1, 2118, "#if[n]def expected an identifier"}}},
        {"#ifndef 3\nx\n#endif", "", {{1, 2118, "#if[n]def expected an identifier"}}},
        {"#ifndef X Y\nx\n#endif", "x\n", {{1, 2117, "Unexpected token(s) after preprocessor directive"}}},
        {"#bogus\n  #  pragma x\nok",
         "ok\n",
         {{1, 2112, "Unrecognised directive: 'bogus'"}, {2, 2112, "Unrecognised directive: 'pragma'"}}},
        // An #if left open is not an error.
        {"#if 1\nx", "x\n", {}},
    };
    for (const PreprocessCase& c : cases)
        Check(c);
}

// Extra arguments stay in the last parameter with their comma: with two parameters, F(1,2,3) gives
// 1+2,3. Too few arguments, or an unclosed call, drop the whole line. A bad parameter list leaves
// G as written. Rescanning lets Q's P( take its argument from the text after Q.
TEST(MacroPreprocessor, Definitions) {
    const PreprocessCase cases[] = {
        {"#define F(a,b) a+b\nF(1, 2)\nF(1,2,3)\nF ( x ,y)", "1+2\n1+2,3\nx +y\n", {}},
        {"#define F(a,b) a+b\nF(1)", "", {{2, 2108, "Expected 2 arguments for macro"}}},
        {"#define F(a,b) a+b\nF(1, 2", "", {{2, 2108, "Missing argument for macro 'F'"}}},
        {"#define F(a,b) a+b\nx = F;\ny", "y\n", {{2, 2107, "No arguments for macro 'F'"}}},
        // Parentheses and literals inside an argument keep their commas and parentheses.
        {"#define F(a,b) a+b\nF(g(1, 2), \")\")", "g(1, 2)+\")\"\n", {}},
        {"#define F(a,b) [a|b]\nF(',', (x))", "[','|(x)]\n", {}},
        {"#define Z() 42\nZ() Z ( )", "42 42\n", {}},
        {"#define Z() 42\nZ(1)", "", {{2, 2108, "Expected 0 arguments for macro"}}},
        {"#define E\n[E]", "[]\n", {}},
        {"#define A 1\n#define A 2\nA", "2\n", {}},
        {"#define A 1\n#undef A\n#undef Never\nA", "A\n", {}},
        {"#define S(x) \"x\" x\nS(1)", "\"1\" 1\n", {}},
        {"#define T   keep  this  \n[T]", "[keep  this  ]\n", {}},
        {"#define P(x) x\n#define Q P(\nQ 5)", "5\n", {}},
        {"#define G(a,a) a\nG(1,2)", "G(1,2)\n", {{1, 2102, "Reuse of macro formal parameter 'a'"}}},
        {"#define G(1) x\nG", "G\n", {{1, 2103, "Unexpected '1' in macro formal parameter list"}}},
        {"#define G(a b) x\nG", "G\n", {{1, 2104, "Unexpected 'b' when expecting ','"}}},
        {"#define G(a\nG(5);",
         ";\n",
         {{1, 2101, "#define expected ')' to close the formal parameters of 'G'"}}},
        {"#define H\"x\"\nH", "\"x\"\n", {{1, 2105, "Unexpected '\"' in macro definition"}}},
        {"#define\n#define 9x\n#undef\n#undef -",
         "",
         {{1, 2109, "Unexpected character '' in macro"},
          {2, 2109, "Unexpected character '9' in macro"},
          {3, 2109, "Unexpected character '' in macro"},
          {4, 2109, "Unexpected character '-' in macro"}}},
    };
    for (const PreprocessCase& c : cases)
        Check(c);
}

// A name inside its own expansion is left alone. For A B with A→B and B→A: A becomes B, then A
// again and stops; B likewise, so the result is A B. A name glued to a number, such as x1F in
// 0x1F, is not expanded.
TEST(MacroPreprocessor, ExpansionRescansAndStopsAtItsOwnName) {
    const PreprocessCase cases[] = {
        {"#define A B\n#define B 7\nA", "7\n", {}},
        {"#define X X+1\nX", "X+1\n", {}},
        {"#define A B\n#define B A\nA B", "A B\n", {}},
        {"#define F(x) F(x)+G\n#define G F(1)\nF(2)", "F(2)+F(1)\n", {}},
        {"#define SQ(x) x*x\n#define TWO 2\nSQ(TWO)", "2*2\n", {}},
        // Names inside literals are expanded too; the letters of a number are not names.
        {"#define N 5\n\"N\" 'N'", "\"5\" '5'\n", {}},
        {"#define x1F 9\n#define L 8\n0x1F x1F 12L L", "0x1F 9 12L 8\n", {}},
        {"x = __LINE__;\n\n__LINE__", "x = 1;\n\n3\n", {}},
        {"__DATE__ __TIME__\n__TIMESTAMP__",
         "\"Mar 05 2024\" \"07:08:09\"\n\"Tue Mar 05 07:08:09 2024\"\n",
         {}},
        {"__FILE__", "\"/src/test.pmac\"\n", {}},
        {"#define __LINE__ fixed\n__LINE__", "fixed\n", {}},
    };
    for (const PreprocessCase& c : cases)
        Check(c);
}

TEST(MacroPreprocessor, RunawayExpansionIsAnErrorNotAHang) {
    // Every level doubles the text: 2^40 characters if nothing stopped it.
    std::string source = "#define A0 xx\n";
    for (int i = 1; i <= 40; ++i)
        source += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                  std::to_string(i - 1) + "\n";
    source += "A40\nnext";
    MacroSource macro(source);
    EXPECT_EQ(macro.Preprocessed(), "next\n");
    ASSERT_EQ(macro.Errors().Count(), 1u);
    EXPECT_EQ(macro.Errors().Reports()[0].number, MacroPreprocessor::kErrorTooLong);
    EXPECT_EQ(macro.Errors().Reports()[0].line, 42);
}

// Builds the lexer directly so that the path holds a quote and a backslash. __FILE__ must become
// one String token followed by Eof, with no errors.
TEST(MacroPreprocessor, FileNameIsAnEscapedString) {
    MemoryMacroFiles files;
    const std::string path = "/src/a\"b\\c.pmac";
    files.Add(path, "__FILE__");
    MacroErrorList errors;
    MacroPreprocessorOptions options;
    options.files = &files;
    MacroLexer lexer(path, errors, "", options);
    const Token token = lexer.NextToken();
    EXPECT_EQ(token.type, TokenType::String);
    EXPECT_EQ(token.text, path); // the lexer reads back exactly the path
    EXPECT_EQ(lexer.NextToken().type, TokenType::Eof);
    EXPECT_EQ(errors.Count(), 0u);
}

// Nesting 100000 deep in parentheses or in unary minus gives an invalid-expression report for each
// #if rather than a crash. Both blocks are skipped, so only ok remains.
TEST(MacroPreprocessor, DeepExpressionsAreInvalidNotACrash) {
    const std::string source = "#if " + std::string(100000, '(') + "1\n#endif\n" + "#if " +
                               std::string(100000, '-') + "1\n#endif\nok";
    MacroSource macro(source);
    EXPECT_EQ(macro.Preprocessed(), "ok\n");
    EXPECT_EQ(ErrorsOf(macro.Errors()),
              (std::vector<ExpectedError>{{1, 2114, "Invalid constant int expression"},
                                          {3, 2114, "Invalid constant int expression"}}));
}

} // namespace
} // namespace korv

namespace korv {
namespace {

TEST(MacroPreprocessor, StepBackReachesTheEndOfThePreviousLine) {
    test::MacroSource source("ab\n\n#define X\ncd");
    MacroLexer& pp = source.Lexer();
    std::string read;
    for (int i = 0; i < 4; ++i) { // a b \n c
        read += pp.GetChar();
        pp.Advance();
    }
    EXPECT_EQ(read, "ab\n\n");
    EXPECT_EQ(pp.GetChar(), 'c');
    EXPECT_EQ(pp.CharLine(), 4);
    pp.StepBack();
    EXPECT_EQ(pp.GetChar(), '\n');
    EXPECT_EQ(pp.CharLine(), 2);
    pp.Advance();
    EXPECT_EQ(pp.GetChar(), 'c');
}

} // namespace
} // namespace korv
