/*
 * Maps token types to two texts: TokenName gives the name shown in the trace, and TokenSpelling
 * gives an operator's characters for messages. The two switches cover different sets. TokenName
 * has no case for most keywords, or for MinusMinus, PlusPlus, Colon, Dot and Question; these fall
 * to "*** UNKNOWN ***". TokenSpelling covers only brackets, arithmetic, separators, assignment and
 * comparisons, and gives "Error" for every other type, keywords and Eof included.
 */
#include "macro/Token.h"

namespace korv {

// Keywords show quoted ('if'), comparisons use two-letter names (LE, LT), and the bitwise and
// logical operators show their own characters.
const char* TokenName(TokenType type) {
    switch (type) {
    case TokenType::Unknown:
        return "Unknown";
    case TokenType::Identifier:
        return "Identifier";
    case TokenType::Number:
        return "Number";
    case TokenType::String:
        return "String";
    case TokenType::Char:
        // The Char literal shows in lower case, unlike the other literal kinds.
        return "char";
    case TokenType::Macro:
        return "'macro'";
    case TokenType::If:
        return "'if'";
    case TokenType::Else:
        return "'else'";
    case TokenType::LParen:
        return "LParen";
    case TokenType::RParen:
        return "RParen";
    case TokenType::Star:
        return "Star";
    case TokenType::Slash:
        return "Slash";
    case TokenType::Minus:
        return "Minus";
    case TokenType::Plus:
        return "Plus";
    case TokenType::LBracket:
        return "LBracket";
    case TokenType::RBracket:
        return "RBracket";
    case TokenType::Semicolon:
        return "Semicolon";
    case TokenType::Comma:
        return "Comma";
    case TokenType::Assign:
        return "'='";
    case TokenType::Equal:
        return "'=='";
    case TokenType::NotEqual:
        return "'!='";
    case TokenType::LessEqual:
        return "LE";
    case TokenType::Less:
        return "LT";
    case TokenType::Greater:
        return "GT";
    case TokenType::GreaterEqual:
        return "GE";
    case TokenType::LCurly:
        return "LCurlyBracket";
    case TokenType::RCurly:
        return "RCurlyBracket";
    case TokenType::Not:
        return "!";
    case TokenType::Percent:
        return "%";
    case TokenType::ShiftLeft:
        return "<<";
    case TokenType::ShiftRight:
        return ">>";
    case TokenType::Ampersand:
        return "&";
    case TokenType::Bar:
        return "|";
    case TokenType::Caret:
        return "^";
    case TokenType::Tilde:
        return "~";
    case TokenType::AndAnd:
        return "&&";
    case TokenType::OrOr:
        return "||";
    case TokenType::Eof:
        return "EOF";
    case TokenType::Error:
        return "Error";
    // Taken by the token types without a case above and by any out-of-range int cast to TokenType.
    default:
        return "*** UNKNOWN ***";
    }
}

const char* TokenSpelling(TokenType type) {
    switch (type) {
    case TokenType::LParen:
        return "(";
    case TokenType::RParen:
        return ")";
    case TokenType::Star:
        return "*";
    case TokenType::Slash:
        return "/";
    case TokenType::Minus:
        return "-";
    case TokenType::Plus:
        return "+";
    case TokenType::LBracket:
        return "[";
    case TokenType::RBracket:
        return "]";
    case TokenType::Semicolon:
        return ";";
    case TokenType::Colon:
        return ":";
    case TokenType::Comma:
        return ",";
    case TokenType::Assign:
        return "=";
    case TokenType::Equal:
        return "==";
    case TokenType::NotEqual:
        return "!=";
    case TokenType::GreaterEqual:
        return ">=";
    case TokenType::Less:
        return "<";
    case TokenType::Greater:
        return ">";
    case TokenType::LCurly:
        return "{";
    case TokenType::RCurly:
        return "}";
    case TokenType::LessEqual:
        return "<=";
    // Example: GreaterEqual gives ">=", but Not gives "Error" because "!" has no case here.
    default:
        return "Error";
    }
}

} // namespace korv
