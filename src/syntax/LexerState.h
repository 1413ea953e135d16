// The states of the colouring engine's pass over a line, and the colour item each one paints.
// The numbers are stored in LexState::regexpPhase, so they never change.
#pragma once

#include "settings/ColourItem.h"

namespace korv {

enum LexerState : int {
    kLexNormal = 0,
    kLexKeyword = 1,
    kLexUser1 = 2,
    kLexUser2 = 3,
    kLexUser3 = 4,
    kLexFunction = 5,
    kLexVariable = 6,
    kLexString = 7,
    kLexNumber = 9,
    kLexOperator = 11,
    kLexBlockComment = 12,
    kLexLineComment = 13,
    kLexPreprocessorChar = 14,
    kLexPreprocessorWord = 15,
    kLexPreprocessorQuote = 16,
    kLexRegexpBody = 17,
    kLexRegexpReplacement = 18,
    kLexRegexpOpen = 19,
    kLexRegexpSpecial = 20, // never entered: the colour of a special character in an expression
    kLexRegexpClose = 21,
    kLexTagError = 23,
    kLexTagDelimiter = 24,
    kLexTagKeyword = 25,
    kLexTagAttribute = 26,
    kLexCtagsClass = 27,
};

// The colour item a state paints; "Normal text" for any value that is not a state.
constexpr int ColourOfLexerState(int state) {
    switch (state) {
    case kLexKeyword:
        return static_cast<int>(ColourId::Keyword);
    case kLexUser1:
        return static_cast<int>(ColourId::User1);
    case kLexUser2:
        return static_cast<int>(ColourId::User2);
    case kLexUser3:
        return static_cast<int>(ColourId::User3);
    case kLexFunction:
        return static_cast<int>(ColourId::Function);
    case kLexVariable:
        return static_cast<int>(ColourId::Variable);
    case kLexString:
        return static_cast<int>(ColourId::Strings);
    case kLexNumber:
        return static_cast<int>(ColourId::Numbers);
    case kLexOperator:
        return static_cast<int>(ColourId::Operator);
    case kLexBlockComment:
    case kLexLineComment:
        return static_cast<int>(ColourId::Comment);
    case kLexPreprocessorChar:
    case kLexPreprocessorWord:
        return static_cast<int>(ColourId::Preprocessor);
    case kLexPreprocessorQuote:
        return static_cast<int>(ColourId::Strings);
    case kLexRegexpBody:
    case kLexRegexpReplacement:
        return static_cast<int>(ColourId::RegularExpression);
    case kLexRegexpOpen:
    case kLexRegexpClose:
        return static_cast<int>(ColourId::RegexpDelimiter);
    case kLexRegexpSpecial:
        return static_cast<int>(ColourId::RegexpSpecial);
    case kLexTagError:
        return static_cast<int>(ColourId::Error);
    case kLexTagDelimiter:
        return static_cast<int>(ColourId::TagDelimiter);
    case kLexTagKeyword:
        return static_cast<int>(ColourId::TagKeyword);
    case kLexTagAttribute:
        return static_cast<int>(ColourId::TagAttribute);
    case kLexCtagsClass:
        return static_cast<int>(ColourId::CtagsClass);
    default:
        return static_cast<int>(ColourId::NormalText);
    }
}

// The closing mate of a delimiter: ")}]>" for "({[<"; any other character is its own mate.
constexpr char MateOf(char c) {
    switch (c) {
    case '(':
        return ')';
    case '{':
        return '}';
    case '[':
        return ']';
    case '<':
        return '>';
    default:
        return c;
    }
}

} // namespace korv
