// Searches one range of a document for one pattern, a window of text at a time: plain text by
// memchr for its rarest byte over the (folded) window, regular expressions with PCRE2 over the
// window, continuing across windows with hard partial matching so that a match may run on into
// text not yet copied. The results are those of a search over the whole range copied out at once.
#pragma once

#include "document/TextPos.h"
#include "platform/TextEncoding.h"
#include "search/SearchWindow.h"

#include <chrono>
#include <climits>
#include <string>
#include <vector>

namespace korv {

class LineBuffer;
class SearchPattern;

struct SearchHit {
    TEXTRANGE range;
    // Regular expressions: the captured groups, group 0 being the whole match (a group that
    // took no part is empty). Plain text: empty.
    std::vector<std::string> groups;
};

// Where one search of a scanner starts, and what it may see before that.
struct SearchStart {
    // Matches start here or later.
    TEXTPOS from;
    // Regular expressions: the text the pattern sees begins here (nothing before it), at a
    // line start or not.
    TEXTPOS subjectStart;
    bool subjectAtLineStart = true;
    // Plain whole-word search: the character before `from` (a Unicode character) when the
    // document's own is not the one to use (after a replacement); -1 a line end, kDocumentChar
    // the document's.
    static constexpr int kDocumentChar = INT_MIN;
    int charBefore = kDocumentChar;
    // Only matches that start before this position are wanted.
    TEXTPOS startLimit = {INT32_MAX, INT32_MAX};
};

class SearchScanner {
public:
    // The range is clamped to the document and normalised. The scanner reads the buffer as it
    // is; it must not change while the scanner is used.
    SearchScanner(const LineBuffer& buffer, const SearchPattern& pattern, TEXTPOS start, TEXTPOS end,
                  double timeBudgetSeconds = -1);

    TEXTPOS RangeStart() const { return m_start; }
    TEXTPOS RangeEnd() const { return m_end; }

    // The first match that starts at or after `start.from` and lies within the range.
    bool FindForward(const SearchStart& start, SearchHit* hit);
    // The search of the whole range as one subject, from its start.
    bool FindFirst(SearchHit* hit);
    // Plain text: the match nearest the range end (candidates tried from the end backward).
    // Regular expressions: the match that starts last in the range.
    bool FindLast(SearchHit* hit);

    // The last search gave up on a match or depth limit or on the time budget (a pattern that
    // backtracks without end): it found nothing, whatever the text holds.
    bool StoppedByLimit() const { return m_stopped; }

    // How long one operation may search before it gives up, unless the scanner is given its
    // own budget (a negative budget takes this one).
    static constexpr double kDefaultTimeBudget = 10.0;
    static void SetDefaultTimeBudget(double seconds);
    // For tests: the first window's size and the most a window grows to while nothing is found.
    static void SetWindowSizes(size_t first, size_t most);

private:
    bool PlainForward(const SearchStart& start, SearchHit* hit);
    bool PlainBackward(SearchHit* hit);
    bool RegexForward(const SearchStart& start, SearchHit* hit);
    bool RegexBackward(SearchHit* hit);
    bool WordBreakBefore(size_t offset, const SearchStart& start, size_t fromOffset) const;
    bool WordBreakAfter(size_t offset) const;
    TextEncoding Encoding() const;
    bool TimeUp();
    size_t RangeBytes(TEXTPOS from) const;

    const LineBuffer& m_buffer;
    const SearchPattern& m_pattern;
    TEXTPOS m_start;
    TEXTPOS m_end;
    bool m_endIsDocumentEnd = false;
    SearchWindow m_window;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_stopped = false;
    unsigned m_calls = 0;
};

} // namespace korv
