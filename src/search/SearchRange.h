// The search of one range of a document: plain text forward or backward, or a regular
// expression, with the options of a find option mask.
#pragma once

#include "document/TextPos.h"
#include "search/SearchScanner.h"

#include <string_view>

namespace korv {

class CTextDoc;
class LineBuffer;

struct SearchOutcome {
    bool found = false;
    // The search gave up on a limit (a runaway pattern); nothing was found.
    bool stoppedByLimit = false;
    // The pattern is a regular expression that does not compile (its message), or empty.
    bool badPattern = false;
};

// Finds `pattern` between `start` and `end` (an end line of -1 means the end of the document).
// An empty range, a range whose ends are not valid positions and an empty pattern find nothing.
// With kFindRegex the first match of the range is found; otherwise plain text is searched
// forward with kFindDown and backward without it. A mask of -1 takes the program's settings.
SearchOutcome SearchRange(const LineBuffer& buffer, std::string_view pattern, TEXTPOS start, TEXTPOS end,
                          int mask, SearchHit* hit);
SearchOutcome SearchRange(const CTextDoc& doc, std::string_view pattern, TEXTPOS start, TEXTPOS end, int mask,
                          SearchHit* hit);

} // namespace korv
