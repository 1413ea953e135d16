// The tokens of the macro language as the lexer hands them to the compiler: their types (the
// numbers are the language's own), the names the compiler's trace shows, and the spelling of
// an operator in messages.
#pragma once

#include <cstdint>
#include <string>

namespace korv {

enum class TokenType : int {
    Unknown = 0,
    Identifier = 1,
    Number = 2,
    String = 3,
    Char = 4,
    // Keywords.
    Macro = 5,
    Typedef = 6,
    Struct = 7,
    Class = 8,
    If = 9,
    Else = 10,
    Do = 11,
    While = 12,
    For = 13,
    Break = 14,
    Continue = 15,
    Switch = 16,
    Case = 17,
    Default = 18,
    Return = 19,
    Goto = 20,
    // Operators.
    LParen = 21,       // (
    RParen = 22,       // )
    Star = 23,         // *
    Slash = 24,        // /
    Minus = 25,        // -
    Plus = 26,         // +
    MinusMinus = 27,   // --
    PlusPlus = 28,     // ++
    LBracket = 29,     // [
    RBracket = 30,     // ]
    Semicolon = 31,    // ;
    Colon = 32,        // :
    Comma = 33,        // ,
    Assign = 34,       // =
    Equal = 35,        // ==
    NotEqual = 36,     // !=
    LessEqual = 37,    // <=
    Less = 38,         // <
    Greater = 39,      // >
    GreaterEqual = 40, // >=
    LCurly = 41,       // {
    RCurly = 42,       // }
    Not = 43,          // !
    Percent = 44,      // %
    ShiftLeft = 45,    // <<
    ShiftRight = 46,   // >>
    Ampersand = 47,    // &
    Bar = 48,          // |
    Caret = 49,        // ^
    Tilde = 50,        // ~
    AndAnd = 51,       // &&
    OrOr = 52,         // ||
    Dot = 53,          // .
    Question = 54,     // ?
    // No token has a type from 55 to 65.
    Eof = 66,
    Error = 67,
};

struct Token {
    TokenType type = TokenType::Unknown;
    // The spelling as read: an identifier or keyword, a number's characters, an operator's
    // characters, a literal's contents with its escapes resolved. For an Error token, and for a
    // Number with an illegal octal digit, the message instead (`hasMessage`).
    std::string text;
    bool hasMessage = false;
    // Numbers: integer or real, and the value (a real's integer part is in intValue as well).
    bool isInt = true;
    int32_t intValue = 0;
    double realValue = 0.0;
    // Where the token starts: the file and the line of the logical source line it came from
    // (the first physical line of a continued line).
    std::string file;
    int line = 0;
};

// The name the compiler's trace shows for a token type ("Identifier", "LParen", "'if'");
// "*** UNKNOWN ***" for the types that have none.
const char* TokenName(TokenType type);
// How an operator is spelled in messages: its own characters for ( ) * / - + [ ] ; : , = == !=
// >= < > { } and <=; "Error" for every other type.
const char* TokenSpelling(TokenType type);

} // namespace korv
