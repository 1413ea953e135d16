// Find from the cursor: the search from a position to the end of the document (down) or from its
// start to the position (up), and over the whole document when that finds nothing (a wrap).
#pragma once

#include "document/TextPos.h"

#include <string_view>

namespace korv {

class CTextView;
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

// The command form: the mask from the find settings when -1; on success the match is selected
// (anchor at its start, cursor at its end) and scrolled into view, and a wrap is reported on
// the status bar ("Wrapped the bottom of file" / "Wrapped top of file"). The find settings
// remember whether it succeeded.
int FindFromCursor(CTextView& view, std::string_view pattern, TEXTPOS start, int mask);

// Where a command's search starts: after the selection going down, before it going up.
TEXTPOS FindStartFor(const CTextView& view, bool down);

} // namespace korv
