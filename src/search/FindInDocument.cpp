/*
 * Performs one Find in a LineBuffer from a given position, down or up as kFindDown says, wrapping
 * once past the document's end. The wrapped search covers only what the first one missed; status
 * tells a plain hit from one after the wrap, and stoppedByLimit passes on a scanner's stop.
 */
#include "search/FindInDocument.h"

#include "document/LineBuffer.h"
#include "search/FindOptions.h"
#include "search/SearchPattern.h"
#include "search/SearchScanner.h"

#include <algorithm>

namespace korv {

namespace {

bool Forward(SearchScanner& scanner, TEXTPOS from, TEXTPOS startLimit, SearchHit& hit) {
    SearchStart start;
    start.from = from;
    start.subjectStart = scanner.RangeStart();
    // The subject counts as starting a line only when the scanner's range begins at column 0.
    start.subjectAtLineStart = scanner.RangeStart().col == 0;
    start.startLimit = startLimit;
    return scanner.FindForward(start, &hit);
}

} // namespace

FindResult FindInDocument(const LineBuffer& buffer, std::string_view pattern, TEXTPOS start, int mask) {
    FindResult result;
    const SearchPattern compiled(pattern, mask);
    // An unusable pattern or an empty buffer answers the default result.
    if (!compiled.IsUsable() || buffer.LineCount() == 0)
        return result;
    buffer.ClampPosition(start);
    const TEXTPOS top{0, 0};
    const TEXTPOS bottom = buffer.LastPosition();
    const bool down = mask & kFindDown;
    SearchHit hit;
    bool found = false;
    // What the first search covered need not be searched again after the wrap: the second
    // search stops where the first began, give or take what a match there could reach.
    const int64_t reach = compiled.ScansWithRegex() ? static_cast<int64_t>(compiled.Lookbehind()) + 1
                                                    : static_cast<int64_t>(compiled.Needle().size()) - 1;
    if (down) {
        SearchScanner first(buffer, compiled, start, bottom);
        const TEXTPOS none{INT32_MAX, INT32_MAX};
        found = Forward(first, start, none, hit);
        // An empty match at start, such as one from "x*", is retried from the next position so
        // that repeated Find moves on; at the document end nothing is found.
        if (found && hit.range.IsEmpty() && hit.range.start == start) {
            TEXTPOS next = start;
            found = buffer.NextPosition(next) && Forward(first, next, none, hit);
        }
        result.stoppedByLimit = first.StoppedByLimit();
        // There is no wrap when the first scanner stopped on its limit or when start is already
        // the top.
        if (!found && !result.stoppedByLimit && start != top) {
            const TEXTPOS limit = buffer.OffsetPosition(start, reach, 0);
            if (compiled.ScansWithRegex()) {
                SearchScanner again(buffer, compiled, top, bottom);
                found = Forward(again, top, std::max(limit, TEXTPOS{start.line, start.col + 1}), hit);
                result.stoppedByLimit = again.StoppedByLimit();
            } else {
                SearchScanner again(buffer, compiled, top, limit);
                found = again.FindFirst(&hit);
            }
            if (found)
                result.status = kFoundAfterWrap;
        }
    } else {
        SearchScanner first(buffer, compiled, top, start);
        found = first.FindLast(&hit);
        result.stoppedByLimit = first.StoppedByLimit();
        if (found && hit.range.IsEmpty() && hit.range.start == start) {
            TEXTPOS before = start;
            found = false;
            // Up, an empty match at start is searched again in a range ending one position
            // earlier.
            if (buffer.PreviousPosition(before)) {
                SearchScanner shorter(buffer, compiled, top, before);
                found = shorter.FindLast(&hit);
                result.stoppedByLimit = shorter.StoppedByLimit();
            }
        }
        if (!found && !result.stoppedByLimit && start != bottom) {
            // Up, a literal wrap starts reach before start, while a regex wrap rescans from the
            // top.
            const TEXTPOS from = compiled.ScansWithRegex() ? top : buffer.OffsetPosition(start, -reach, 0);
            SearchScanner again(buffer, compiled, from, bottom);
            found = again.FindLast(&hit);
            result.stoppedByLimit = again.StoppedByLimit();
            if (found)
                result.status = kFoundAfterWrap;
        }
    }
    if (!found)
        return FindResult{kNotFound, {}, result.stoppedByLimit};
    if (result.status == kNotFound)
        result.status = kFound;
    result.match = hit.range;
    return result;
}

} // namespace korv
