/*
 * Turns the macro source, read one character at a time through GetChar and Advance, into tokens.
 * NextToken skips blanks, stamps the token with the file and line of its first character, and
 * hands off by the character's class from a 256-entry table to one reader per kind. Lexical faults
 * do not stop the lexer: they come back as tokens, mostly of type Error, whose text is the message
 * and whose hasMessage is set.
 */
#include "macro/MacroLexer.h"

#include "platform/Format.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace korv {

namespace {

enum class CharClass : uint8_t { Letter, Digit, Operator, Quote, Space, Illegal };

// Built at compile time; every byte not named below is Illegal, among them '_', '#', the backslash
// and every byte above 0x7f, so an identifier cannot begin with '_' though it may contain one.
constexpr std::array<CharClass, 256> MakeClasses() {
    std::array<CharClass, 256> classes{};
    for (auto& c : classes)
        c = CharClass::Illegal;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = CharClass::Letter;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = CharClass::Letter;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = CharClass::Digit;
    for (char c : std::string_view("!%&()*+,-./:;<=>?[]^{|}~"))
        classes[static_cast<unsigned char>(c)] = CharClass::Operator;
    classes['"'] = CharClass::Quote;
    classes['\''] = CharClass::Quote;
    // Only these four are blanks; form feed and vertical tab are Illegal.
    for (char c : std::string_view(" \t\r\n"))
        classes[static_cast<unsigned char>(c)] = CharClass::Space;
    return classes;
}

constexpr std::array<CharClass, 256> kClasses = MakeClasses();

// The cast keeps bytes above 0x7f at indices 128 to 255 instead of negative ones.
CharClass ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Keyword {
    std::string_view text;
    TokenType type;
};

// Matched exactly, so keywords are case-sensitive: 'If' stays an identifier.
constexpr Keyword kKeywords[] = {
    {"macro", TokenType::Macro},     {"typedef", TokenType::Typedef},
    {"struct", TokenType::Struct},   {"class", TokenType::Class},
    {"switch", TokenType::Switch},   {"case", TokenType::Case},
    {"default", TokenType::Default}, {"goto", TokenType::Goto},
    {"return", TokenType::Return},   {"if", TokenType::If},
    {"else", TokenType::Else},       {"for", TokenType::For},
    {"do", TokenType::Do},           {"while", TokenType::While},
    {"break", TokenType::Break},     {"continue", TokenType::Continue},
};

// No numeric escapes: a backslash before '0' gives the character '0', and before an unknown letter
// the backslash is just dropped.
char Escaped(char c) {
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c; // \" \' \\ and every other character stand for themselves
    }
}

} // namespace

Token MacroLexer::NextToken() {
    char c = GetChar();
    while (ClassOf(c) == CharClass::Space) {
        Advance();
        c = GetChar();
    }
    Token token;
    token.file = CharFile();
    token.line = CharLine();
    // A '\0' is also what a NUL byte inside the input reads as, so AtEnd decides whether the input
    // has ended.
    if (c == '\0' && AtEnd()) {
        token.type = TokenType::Eof;
        return token;
    }
    switch (ClassOf(c)) {
    case CharClass::Letter:
        ReadIdentifier(token);
        break;
    case CharClass::Digit:
        ReadNumber(token);
        break;
    case CharClass::Quote:
        ReadQuoted(token);
        break;
    case CharClass::Operator:
        ReadOperator(token);
        break;
    default:
        ReadIllegal(token); // a NUL byte in a line too: it does not end the input
        break;
    }
    return token;
}

void MacroLexer::ReadIdentifier(Token& token) {
    char c = GetChar();
    // After the first letter, digits and '_' join: 'x_1' is one identifier.
    while (ClassOf(c) == CharClass::Letter || ClassOf(c) == CharClass::Digit || c == '_') {
        token.text += c;
        Advance();
        c = GetChar();
    }
    token.type = TokenType::Identifier;
    for (const Keyword& keyword : kKeywords) {
        if (keyword.text == token.text) {
            token.type = keyword.type;
            break;
        }
    }
}

// Reads the integer part in its base, then an optional decimal fraction: '0x1F' is 31 with text
// '0x1F', and a bare '0x' is 0.
void MacroLexer::ReadNumber(Token& token) {
    token.type = TokenType::Number;
    std::string digits; // of the integer part, in the chosen base
    int base = 10;
    bool illegal = false;
    char c = GetChar();
    if (c == '0') {
        Advance();
        c = GetChar();
        if (c == 'x' || c == 'X') {
            base = 16;
            token.text = {'0', c};
            Advance();
            c = GetChar();
            while (HexValue(c) >= 0) {
                digits += c;
                Advance();
                c = GetChar();
            }
        } else {
            // A leading 0 makes the number octal unless a fraction follows: 017 is 15, 017.5 is
            // 17.5. Every digit belongs to the number, so that 09 is one number with one error.
            digits = "0";
            while (IsDigit(c)) {
                if (c > '7')
                    illegal = true;
                digits += c;
                Advance();
                c = GetChar();
            }
            // '09.5' is therefore no error but 9.5, read in base 10.
            if (c == '.')
                illegal = false;
            else
                base = 8;
        }
    } else {
        while (IsDigit(c)) {
            digits += c;
            Advance();
            c = GetChar();
        }
    }
    token.text += digits;
    // The value wraps at 32 bits, as the language's int does.
    uint32_t value = 0;
    // Octal '017' runs 0, 0*8+1 = 1, 1*8+7 = 15; unsigned arithmetic wraps modulo 2^32, so
    // '4294967297' gives 1.
    for (char digit : digits)
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(HexValue(digit));
    token.intValue = static_cast<int32_t>(value);
    token.isInt = true;
    // realValue mirrors intValue until a fraction below replaces it.
    token.realValue = static_cast<double>(token.intValue);

    // Only decimal digits form a fraction, for hex too: '0x1.8' is 1 + 0.8 = 1.8, while '0x1.f'
    // ends at the dot and leaves 'f' for the next token; '3.' is the real 3 with text '3.'.
    if (c == '.') {
        Advance();
        std::string fraction;
        c = GetChar();
        while (IsDigit(c)) {
            fraction += c;
            Advance();
            c = GetChar();
        }
        token.text += '.';
        token.text += fraction;
        token.isInt = false;
        // The decimal text is converted as a whole, so 0.3 is the double nearest to 0.3 and a
        // long integer part does not wrap.
        if (base == 10)
            token.realValue = std::strtod((digits + "." + fraction).c_str(), nullptr);
        else
            token.realValue = static_cast<double>(value) + std::strtod(("0." + fraction).c_str(), nullptr);
    }
    // The message replaces the text, but the token stays a Number with its wrapped value in
    // intValue and realValue.
    if (illegal) {
        token.text = "Illegal digit(s) in octal number";
        token.hasMessage = true;
    }
}

// One loop reads both quote kinds, so the other quote stands as itself inside; running out of
// input closes the literal without an error, and a backslash as the last character is dropped.
void MacroLexer::ReadQuoted(Token& token) {
    const char quote = GetChar();
    Advance();
    std::string value;
    while (true) {
        char c = GetChar();
        if (c == '\0' && AtEnd())
            break;
        Advance();
        if (c == quote)
            break;
        if (c == '\\') {
            c = GetChar();
            if (c == '\0' && AtEnd())
                break;
            Advance();
            c = Escaped(c);
        }
        value += c;
    }
    if (quote == '"') {
        token.type = TokenType::String;
        token.text = std::move(value);
        return;
    }
    token.type = TokenType::Char;
    token.text = std::move(value);
    // Checked after escapes: '\n' is one character and valid, while '' and 'ab' become Error
    // tokens.
    if (token.text.empty()) {
        token.type = TokenType::Error;
        token.text = "Empty character literal";
        token.hasMessage = true;
    } else if (token.text.size() > 1) {
        token.type = TokenType::Error;
        token.text = StrFormat("Too many characters in character literal ('%.*s')",
                               static_cast<int>(token.text.size()), token.text.data());
        token.hasMessage = true;
    }
}

// One character of lookahead: `two` consumes the second only for a known pair, so '<<=' lexes as
// ShiftLeft then Assign and '->' as Minus then Greater.
void MacroLexer::ReadOperator(Token& token) {
    const char c = GetChar();
    Advance();
    const char next = GetChar();
    auto two = [&](TokenType type) {
        Advance();
        token.type = type;
        token.text = {c, next};
    };
    token.text = std::string(1, c);
    switch (c) {
    case '!':
        if (next == '=')
            return two(TokenType::NotEqual);
        token.type = TokenType::Not;
        return;
    case '&':
        if (next == '&')
            return two(TokenType::AndAnd);
        token.type = TokenType::Ampersand;
        return;
    case '|':
        if (next == '|')
            return two(TokenType::OrOr);
        token.type = TokenType::Bar;
        return;
    case '+':
        if (next == '+')
            return two(TokenType::PlusPlus);
        token.type = TokenType::Plus;
        return;
    case '-':
        if (next == '-')
            return two(TokenType::MinusMinus);
        token.type = TokenType::Minus;
        return;
    case '=':
        if (next == '=')
            return two(TokenType::Equal);
        token.type = TokenType::Assign;
        return;
    case '<':
        if (next == '=')
            return two(TokenType::LessEqual);
        if (next == '<')
            return two(TokenType::ShiftLeft);
        token.type = TokenType::Less;
        return;
    case '>':
        if (next == '=')
            return two(TokenType::GreaterEqual);
        if (next == '>')
            return two(TokenType::ShiftRight);
        token.type = TokenType::Greater;
        return;
    // '%' takes no second character: '%=' is Percent then Assign.
    case '%':
        token.type = TokenType::Percent;
        return;
    case '(':
        token.type = TokenType::LParen;
        return;
    case ')':
        token.type = TokenType::RParen;
        return;
    case '*':
        token.type = TokenType::Star;
        return;
    case ',':
        token.type = TokenType::Comma;
        return;
    case '.':
        token.type = TokenType::Dot;
        return;
    case '/':
        token.type = TokenType::Slash;
        return;
    case ':':
        token.type = TokenType::Colon;
        return;
    case ';':
        token.type = TokenType::Semicolon;
        return;
    case '?':
        token.type = TokenType::Question;
        return;
    case '[':
        token.type = TokenType::LBracket;
        return;
    case ']':
        token.type = TokenType::RBracket;
        return;
    case '^':
        token.type = TokenType::Caret;
        return;
    case '{':
        token.type = TokenType::LCurly;
        return;
    case '}':
        token.type = TokenType::RCurly;
        return;
    case '~':
        token.type = TokenType::Tilde;
        return;
    default:
        token.type = TokenType::Error; // not reached: the class table names only the above
        return;
    }
}

// Consumes the one byte so lexing resumes after it; printable bytes appear in the message, others
// only as hex, e.g. 0xc3.
void MacroLexer::ReadIllegal(Token& token) {
    const char c = GetChar();
    Advance();
    const unsigned value = static_cast<unsigned char>(c);
    token.type = TokenType::Error;
    token.hasMessage = true;
    if (value >= 0x20 && value < 0x7f)
        token.text = StrFormat("Illegal character '%c' (ascii 0x%x) found", c, value);
    else
        token.text = StrFormat("Illegal character (ascii) 0x%x  found", value);
}

} // namespace korv
