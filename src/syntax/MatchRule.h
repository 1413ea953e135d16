// One word- or bracket-matching rule of a language (a "match" line), and the rules found at the
// cursor by the language's find-matches query.
#pragma once

#include "syntax/RegexPattern.h"

namespace korv {

struct MatchRule {
    RegexPattern context; // empty for the plain forms
    RegexPattern open;    // used as plain text in the plain forms
    RegexPattern close;
    unsigned char backwards = 0;
};

} // namespace korv
