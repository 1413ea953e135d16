// How actions are written in a recorded macro: string literals the macro lexer reads back, and
// positions counted from 1.
#pragma once

#include "document/TextPos.h"

#include <string>
#include <string_view>

namespace korv {

// The text quoted as a string literal: quotes and backslashes escaped, the control characters
// the lexer knows (\a \b \f \n \r \t \v) as escapes, every other byte as it is.
std::string MacroString(std::string_view text);
// A typed character: TypeText ("c"), or TypeChar (code) for a character that has no
// literal form.
std::string TypedCharMacro(char c);
// ReplaceText (l1, c1, l2, c2, "text") with one-based positions: the statement that replaces
// a range (an empty range inserts, an empty text deletes).
std::string ReplaceTextMacro(TEXTRANGE range, std::string_view text);

} // namespace korv
