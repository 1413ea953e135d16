// The search of a document from a position: to the end of the document (down) or from its start
// to the position (up), and over the whole document when that finds nothing (a wrap).
#pragma once

#include "document/TextPos.h"

#include <string_view>

namespace korv {

class LineBuffer;

enum FindStatus : int { kNotFound = 0, kFound = 1, kFoundAfterWrap = 2 };

struct FindResult {
    int status = kNotFound;
    TEXTRANGE match;
    bool stoppedByLimit = false;
};

// `mask` is resolved (not -1). Down finds the first match after `start` (an empty match at
// `start` itself is passed over, so that repeating the search moves on, and so going up); up
// finds the match nearest before `start`: for plain text the one whose candidate start is last,
// for a regular expression the one that starts last and ends by `start`.
FindResult FindInDocument(const LineBuffer& buffer, std::string_view pattern, TEXTPOS start, int mask);

} // namespace korv
