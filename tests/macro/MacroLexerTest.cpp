/*
 * Runs the macro lexer over small sources through the test MacroSource helper and compares the
 * tokens it yields, mostly as (type, text) pairs so a whole sequence is checked in one assertion.
 * The tables cover how operators split, literal escapes and their errors, illegal characters,
 * keywords, number parsing in decimal, octal, hex and real forms, and the file and line each token
 * reports across continuations, comments and includes. The name and spelling lookups for token
 * types are checked last. Every token stream ends in an Eof token with empty text, which the
 * table-driven test appends to each expected list itself.
 */
#include "macro/MacroSource.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

using test::MacroSource;

// Keeps only the type and text of a Token, so sequence comparisons ignore position and numeric
// fields.
struct Expected {
    TokenType type;
    std::string text;
};

// Collects every token the source yields, the closing Eof included, so callers must expect it at
// the end.
std::vector<Expected> Lex(const std::string& source) {
    std::vector<Expected> out;
    for (const Token& token : MacroSource(source).Tokens())
        out.push_back({token.type, token.text});
    return out;
}

// Lets EXPECT_EQ compare whole vectors of Expected; it sits in the same namespace as Expected so
// lookup finds it from inside gtest.
bool operator==(const Expected& a, const Expected& b) {
    return a.type == b.type && a.text == b.text;
}

// gtest calls PrintTo for each mismatching element: the numeric type is printed beside its name so
// unnamed types still show up.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << "{" << static_cast<int>(e.type) << " " << TokenName(e.type) << " \"" << e.text << "\"}";
}

// One table row; the source stays a C string because no case here needs an embedded NUL.
struct LexCase {
    const char* source;
    std::vector<Expected> tokens; // Eof follows
};

TEST(MacroLexer, TokenSequences) {
    using T = TokenType;
    // The rows pin down splitting rules: "<<=" is "<<" then "=", and "+=" is "+" then "=". A sign
    // or a leading dot is its own token before the digits ("-5", ".5"). A leading underscore is
    // illegal but one inside a name is not. "Macro", "void" and "int" stay identifiers. An
    // unclosed string takes the line's newline as its last character. Bytes that are not printable
    // are reported by hex code alone.
    const LexCase cases[] = {
        {"a<=b", {{T::Identifier, "a"}, {T::LessEqual, "<="}, {T::Identifier, "b"}}},
        {"a<<=b", {{T::Identifier, "a"}, {T::ShiftLeft, "<<"}, {T::Assign, "="}, {T::Identifier, "b"}}},
        {"x--y", {{T::Identifier, "x"}, {T::MinusMinus, "--"}, {T::Identifier, "y"}}},
        {"i+=1", {{T::Identifier, "i"}, {T::Plus, "+"}, {T::Assign, "="}, {T::Number, "1"}}},
        {"a&&b||!c!=d==e>=f>>g&h|i^~j",
         {{T::Identifier, "a"},  {T::AndAnd, "&&"},    {T::Identifier, "b"},    {T::OrOr, "||"},
          {T::Not, "!"},         {T::Identifier, "c"}, {T::NotEqual, "!="},     {T::Identifier, "d"},
          {T::Equal, "=="},      {T::Identifier, "e"}, {T::GreaterEqual, ">="}, {T::Identifier, "f"},
          {T::ShiftRight, ">>"}, {T::Identifier, "g"}, {T::Ampersand, "&"},     {T::Identifier, "h"},
          {T::Bar, "|"},         {T::Identifier, "i"}, {T::Caret, "^"},         {T::Tilde, "~"},
          {T::Identifier, "j"}}},
        {"(){}[];:,.?*/%+-<>",
         {{T::LParen, "("},
          {T::RParen, ")"},
          {T::LCurly, "{"},
          {T::RCurly, "}"},
          {T::LBracket, "["},
          {T::RBracket, "]"},
          {T::Semicolon, ";"},
          {T::Colon, ":"},
          {T::Comma, ","},
          {T::Dot, "."},
          {T::Question, "?"},
          {T::Star, "*"},
          {T::Slash, "/"},
          {T::Percent, "%"},
          {T::Plus, "+"},
          {T::Minus, "-"},
          {T::Less, "<"},
          {T::Greater, ">"}}},
        {"-5", {{T::Minus, "-"}, {T::Number, "5"}}},
        {".5", {{T::Dot, "."}, {T::Number, "5"}}},
        {"'ab'", {{T::Error, "Too many characters in character literal ('ab')"}}},
        {"''", {{T::Error, "Empty character literal"}}},
        {"'x' '\\''", {{T::Char, "x"}, {T::Char, "'"}}},
        {"\"a\\qb\"", {{T::String, "aqb"}}},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\0\\\"\\'\\\\\"", {{T::String, "\a\b\f\n\r\t\v0\"'\\"}}},
        // The newline of a line is an ordinary character of a literal.
        {"\"ab\ncd\" x", {{T::String, "ab\ncd"}, {T::Identifier, "x"}}},
        {"\"open", {{T::String, "open\n"}}},
        {"_x", {{T::Error, "Illegal character '_' (ascii 0x5f) found"}, {T::Identifier, "x"}}},
        {"a_1 b2", {{T::Identifier, "a_1"}, {T::Identifier, "b2"}}},
        {"@\x01\xe9",
         {{T::Error, "Illegal character '@' (ascii 0x40) found"},
          {T::Error, "Illegal character (ascii) 0x1  found"},
          {T::Error, "Illegal character (ascii) 0xe9  found"}}},
        {"\f", {{T::Error, "Illegal character (ascii) 0xc  found"}}},
        {"Macro macro typedef struct class if else do while for break continue switch case default return "
         "goto void int",
         {{T::Identifier, "Macro"},
          {T::Macro, "macro"},
          {T::Typedef, "typedef"},
          {T::Struct, "struct"},
          {T::Class, "class"},
          {T::If, "if"},
          {T::Else, "else"},
          {T::Do, "do"},
          {T::While, "while"},
          {T::For, "for"},
          {T::Break, "break"},
          {T::Continue, "continue"},
          {T::Switch, "switch"},
          {T::Case, "case"},
          {T::Default, "default"},
          {T::Return, "return"},
          {T::Goto, "goto"},
          {T::Identifier, "void"},
          {T::Identifier, "int"}}},
        {"", {}},
        {" \t\r\n\n", {}},
    };
    for (const LexCase& c : cases) {
        std::vector<Expected> expected = c.tokens;
        // Each expected list gets exactly one Eof with empty text, matching the single one the
        // lexer emits at the end of input.
        expected.push_back({TokenType::Eof, ""});
        // The source is streamed on failure so a broken row can be found among the many in the
        // table.
        EXPECT_EQ(Lex(c.source), expected) << "source: " << c.source;
    }
}

// A NUL inside a line is reported like any other illegal byte, and lexing carries on to the next
// character.
TEST(MacroLexer, NulByteInALineIsAnIllegalCharacter) {
    using T = TokenType;
    const std::vector<Expected> expected = {{T::Identifier, "a"},
                                            {T::Error, "Illegal character (ascii) 0x0  found"},
                                            {T::Identifier, "b"},
                                            {T::Eof, ""}};
    // The explicit length of 3 is needed: built from a C string the source would stop at the NUL
    // and never reach "b".
    EXPECT_EQ(Lex(std::string("a\0b", 3)), expected);
}

// For rows with a message, text holds the message instead of the digits. intValue is compared only
// without a message, and realValue only for non-integer numbers.
struct NumberCase {
    const char* source;
    bool isInt;
    int32_t intValue;
    double realValue;
    const char* text;
    bool hasMessage;
};

TEST(MacroLexer, Numbers) {
    // Worked values: a leading 0 makes the number octal, so "012" is 1*8+2 = 10 and "0123" is
    // 64+16+3 = 83. "0XaB" is 10*16+11 = 171. A fraction makes the digits decimal again, so
    // "017.5" has integer part 17. "4294967297" is 2^32+1 and keeps only the low 32 bits, giving
    // 1. An 8 or 9 after a leading 0 without a fraction gives the octal message.
    const NumberCase cases[] = {
        {"0", true, 0, 0, "0", false},
        {"42", true, 42, 42, "42", false},
        {"012", true, 10, 10, "012", false},
        {"0123", true, 83, 83, "0123", false},
        {"017", true, 15, 15, "017", false},
        {"0x1F", true, 31, 31, "0x1F", false},
        {"0XaB", true, 171, 171, "0XaB", false},
        {"0.5", false, 0, 0.5, "0.5", false},
        {"017.5", false, 17, 17.5, "017.5", false},
        {"09.5", false, 9, 9.5, "09.5", false}, // a fraction makes the leading 0 decimal
        {"2.", false, 2, 2.0, "2.", false},
        {"0.3", false, 0, 0.3, "0.3", false},
        {"3000000000.5", false, static_cast<int32_t>(3000000000u), 3000000000.5, "3000000000.5", false},
        {"4294967297", true, 1, 1, "4294967297", false}, // wraps
        {"09", true, 9, 9, "Illegal digit(s) in octal number", true},
        {"0129", true, 0, 0, "Illegal digit(s) in octal number", true},
    };
    for (const NumberCase& c : cases) {
        const std::vector<Token> tokens = MacroSource(c.source).Tokens();
        // ASSERT in a loop returns from the whole test, so a row that does not lex to exactly one
        // number hides every later row.
        ASSERT_EQ(tokens.size(), 2u) << c.source; // one number, then Eof
        const Token& t = tokens[0];
        EXPECT_EQ(t.type, TokenType::Number) << c.source;
        EXPECT_EQ(t.isInt, c.isInt) << c.source;
        EXPECT_EQ(t.text, c.text) << c.source;
        EXPECT_EQ(t.hasMessage, c.hasMessage) << c.source;
        // A number with a message has an integer value that no row relies on, so it is left
        // unchecked.
        if (!c.hasMessage)
            EXPECT_EQ(t.intValue, c.intValue) << c.source;
        // realValue is checked only for reals, since integer rows do not depend on what the lexer
        // leaves there.
        if (!c.isInt)
            EXPECT_DOUBLE_EQ(t.realValue, c.realValue) << c.source;
    }
}

// A number stops at the first character that cannot continue it. "0x" with no hex digit is still a
// Number. "12ab" splits into a number and an identifier. In "1.5.2" the second dot ends the
// number.
TEST(MacroLexer, NumberEndsAtTheFirstCharacterThatIsNotPartOfIt) {
    using T = TokenType;
    const std::vector<Expected> expected = {{T::Number, "0x"},     {T::Identifier, "g"}, {T::Number, "12"},
                                            {T::Identifier, "ab"}, {T::Number, "1.5"},   {T::Dot, "."},
                                            {T::Number, "2"},      {T::Eof, ""}};
    EXPECT_EQ(Lex("0xg 12ab 1.5.2"), expected);
}

// Reading past the end keeps returning Eof, so a parser may call NextToken again after the end.
TEST(MacroLexer, EndOfInputRepeats) {
    MacroSource source("x");
    MacroLexer& lexer = source.Lexer();
    EXPECT_EQ(lexer.NextToken().type, TokenType::Identifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lexer.NextToken().type, TokenType::Eof);
}

TEST(MacroLexer, TokensCarryTheirFileAndLine) {
    MacroSource source("a\n\n  b c \\\nd\ne /* x\n y */ f\n#include \"inc.pmac\"\ng\n");
    // The included file must be registered before Tokens() reads the include line that names it.
    source.AddFile("/src/inc.pmac", "\nh\n");
    std::vector<std::pair<std::string, int>> places;
    // Text and file are joined so one pair checks all three of text, file and line.
    for (const Token& token : source.Tokens())
        places.push_back({token.text + "@" + token.file, token.line});
    // The main source shows up under the file name /src/test.pmac, and the empty-text entry at the
    // end is the Eof token.
    const std::vector<std::pair<std::string, int>> expected = {
        {"a@/src/test.pmac", 1}, {"b@/src/test.pmac", 3}, {"c@/src/test.pmac", 3}, {"d@/src/test.pmac", 3},
        {"e@/src/test.pmac", 5}, {"f@/src/test.pmac", 6}, {"h@/src/inc.pmac", 2},  {"g@/src/test.pmac", 8},
        {"@/src/test.pmac", 8}, // the end of the input stays at the last line read
    };
    EXPECT_EQ(places, expected);
}

TEST(MacroLexer, TokenNamesAndSpellings) {
    // Type numbers are cast directly, so the numbering of TokenType is fixed by this table.
    // Numbers with no name, inside or past the range, give "*** UNKNOWN ***", and names mix quoted
    // keywords, short forms such as LE and plain words.
    const std::pair<int, const char*> names[] = {
        {0, "Unknown"},
        {1, "Identifier"},
        {2, "Number"},
        {3, "String"},
        {4, "char"},
        {5, "'macro'"},
        {6, "*** UNKNOWN ***"},
        {9, "'if'"},
        {10, "'else'"},
        {11, "*** UNKNOWN ***"},
        {21, "LParen"},
        {22, "RParen"},
        {23, "Star"},
        {24, "Slash"},
        {25, "Minus"},
        {26, "Plus"},
        {27, "*** UNKNOWN ***"},
        {29, "LBracket"},
        {30, "RBracket"},
        {31, "Semicolon"},
        {32, "*** UNKNOWN ***"},
        {33, "Comma"},
        {34, "'='"},
        {35, "'=='"},
        {36, "'!='"},
        {37, "LE"},
        {38, "LT"},
        {39, "GT"},
        {40, "GE"},
        {41, "LCurlyBracket"},
        {42, "RCurlyBracket"},
        {43, "!"},
        {44, "%"},
        {45, "<<"},
        {46, ">>"},
        {47, "&"},
        {48, "|"},
        {49, "^"},
        {50, "~"},
        {51, "&&"},
        {52, "||"},
        {53, "*** UNKNOWN ***"},
        {54, "*** UNKNOWN ***"},
        {60, "*** UNKNOWN ***"},
        {66, "EOF"},
        {67, "Error"},
        {68, "*** UNKNOWN ***"},
    };
    // The type number is streamed on failure because an unknown number has no name to print.
    for (const auto& [type, name] : names)
        EXPECT_STREQ(TokenName(static_cast<TokenType>(type)), name) << type;

    // TokenSpelling returns text for the punctuators listed here and the four two-character
    // comparisons. The other listed types, "&&" and "<<" among them, give "Error".
    const std::pair<TokenType, const char*> spellings[] = {
        {TokenType::LParen, "("},         {TokenType::RCurly, "}"},        {TokenType::Colon, ":"},
        {TokenType::LessEqual, "<="},     {TokenType::GreaterEqual, ">="}, {TokenType::NotEqual, "!="},
        {TokenType::Equal, "=="},         {TokenType::AndAnd, "Error"},    {TokenType::ShiftLeft, "Error"},
        {TokenType::Identifier, "Error"}, {TokenType::Dot, "Error"},
    };
    for (const auto& [type, spelling] : spellings)
        EXPECT_STREQ(TokenSpelling(type), spelling) << TokenName(type);
}

} // namespace
} // namespace korv
