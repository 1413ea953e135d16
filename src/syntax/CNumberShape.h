// A hand-written matcher for the common shapes of C's number patterns (decimal and hexadecimal
// integers with their suffixes, and a '.' that begins no number), so that the colouring engine
// need not run the regular expressions for them. It is used only for a language whose number
// patterns are exactly C's, and answers only where its answer is the patterns' own; any other
// shape is left to the patterns.
#pragma once

#include "syntax/RegexPattern.h"

#include <string_view>
#include <vector>

namespace korv {

class CNumberShape {
public:
    // Whether the patterns are C's, in C's order, each anchored at the start of the text.
    static bool Fits(const std::vector<RegexPattern>& patterns);
    // The length of the number at the start of the text (0 for none), or -1 when the text's
    // shape is not one of those handled here.
    static int LengthAt(std::string_view text);
};

} // namespace korv
