// Turns the preprocessed text of a macro source into tokens for the compiler. The lexer is the
// preprocessor with a tokeniser on top: the compiler reports its errors through the same object
// (ReportError, CurrentFile, CurrentLine). A lexical error never stops the lexer: it comes as an
// Error token whose text is the message.
#pragma once

#include "macro/MacroPreprocessor.h"
#include "macro/Token.h"

namespace korv {

class MacroLexer : public MacroPreprocessor {
public:
    using MacroPreprocessor::MacroPreprocessor;

    // Skips white space and reads the next token; at the end of the input an Eof token, again
    // on every further call.
    Token NextToken();

private:
    void ReadIdentifier(Token& token);
    void ReadNumber(Token& token);
    void ReadQuoted(Token& token);
    void ReadOperator(Token& token);
    void ReadIllegal(Token& token);
};

} // namespace korv
