/*
 * Searches one range of a LineBuffer through a SearchWindow, which holds a copy of part of the
 * range, refilled and grown as the search moves on. Plain text looks for the needle's rarest byte
 * with memchr and checks whole words against the document's encoding. Regular expressions are
 * matched with partial matching, and a partial result refills the window at that point with more
 * room. Backward searches step through windows from the range end toward its start. Every search
 * watches one deadline set in the constructor, and hitting it sets m_stopped.
 */
#include "search/SearchScanner.h"

#include "document/LineBuffer.h"
#include "search/SearchPattern.h"
#include "syntax/WordChars.h"

#include <algorithm>
#include <cstring>

namespace korv {

namespace {

// Small at first, so that a match a few lines away is found without copying much; larger each
// time nothing is found, so that a long search makes few calls.
size_t g_firstWindow = 16 * 1024;
// These can be changed through SetWindowSizes and SetDefaultTimeBudget; scanners built afterwards
// use the new values.
size_t g_mostWindow = 4 * 1024 * 1024;
double g_timeBudget = SearchScanner::kDefaultTimeBudget;

// The bytes of program text and prose from the most common on; a byte not listed is rare.
constexpr char kCommonBytes[] = " etaoinsrlhdcu_mpf()g;=,.ybw0*1v{}k/x\"2-#>[]:<&3jq+z!9'%\\|8457?6@$^~`";

// A higher score means more common. Tab and line feed score 100, above any listed byte, and
// uppercase letters share the score of their lowercase form. A listed byte scores sizeof minus its
// index, so a space, at index 0, scores highest.
int Commonness(unsigned char c) {
    if (c == '\n' || c == '\t')
        return 100;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    const char* at = std::strchr(kCommonBytes, lower);
    // strchr also finds the terminating NUL, so a zero byte has to be excluded by hand to get 0.
    if (!at || lower == 0)
        return 0;
    return static_cast<int>(sizeof kCommonBytes - (at - kCommonBytes));
}

// The needle's byte least likely to occur in the text: the search runs memchr for it and
// compares the rest only where it is found.
size_t RarestByte(const std::string& needle) {
    // Because the comparison is strict, ties keep the earlier byte: in "zoo" the 'z' scores lower
    // than 'o', so index 0 is chosen.
    size_t best = 0;
    for (size_t i = 1; i < needle.size(); ++i)
        if (Commonness(static_cast<unsigned char>(needle[i])) <
            Commonness(static_cast<unsigned char>(needle[best])))
            best = i;
    return best;
}

// The first occurrence of the needle starting at or after `from` and ending by `size`.
size_t FindNeedle(const char* data, size_t size, size_t from, const std::string& needle, size_t rare) {
    const size_t length = needle.size();
    // With nothing to find, or too few bytes from `from` for a whole needle, there is no match.
    if (length == 0 || size < length || from > size - length)
        return SIZE_MAX;
    const char key = needle[rare];
    const char* scan = data + from + rare;
    // The key is only looked for where a whole needle fits: with size 10, length 3 and rare 1, the
    // last key position is 8, which is a candidate starting at 7.
    const char* const last = data + (size - length) + rare; // the key of the last candidate
    while (scan <= last) {
        const void* hit = std::memchr(scan, key, static_cast<size_t>(last - scan) + 1);
        if (!hit)
            return SIZE_MAX;
        const char* candidate = static_cast<const char*>(hit) - rare;
        if (std::memcmp(candidate, needle.data(), length) == 0)
            return static_cast<size_t>(candidate - data);
        // On a mismatch the scan resumes one byte past this key, so overlapping candidates are
        // still tried.
        scan = static_cast<const char*>(hit) + 1;
    }
    return SIZE_MAX;
}

// Moves one column along without checking the line, which lets it stand for a limit just beyond a
// position.
TEXTPOS After(TEXTPOS pos) {
    return {pos.line, pos.col + 1};
}

} // namespace

void SearchScanner::SetDefaultTimeBudget(double seconds) {
    g_timeBudget = seconds;
}

void SearchScanner::SetWindowSizes(size_t first, size_t most) {
    // A first window of at least one byte, and a largest window no smaller than the first.
    g_firstWindow = std::max<size_t>(first, 1);
    g_mostWindow = std::max(most, g_firstWindow);
}

SearchScanner::SearchScanner(const LineBuffer& buffer, const SearchPattern& pattern, TEXTPOS start,
                             TEXTPOS end, double timeBudgetSeconds)
    : m_buffer(buffer), m_pattern(pattern) {
    const TEXTRANGE range = buffer.ResolveRange(start, end);
    m_start = range.start;
    m_end = range.end;
    m_endIsDocumentEnd = m_end == buffer.LastPosition();
    // One deadline covers every search this scanner makes. A negative budget falls back to the
    // global default.
    m_deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(timeBudgetSeconds < 0 ? g_timeBudget : timeBudgetSeconds));
}

bool SearchScanner::TimeUp() {
    // Each call does a bounded amount of work: the clock is read now and then only.
    if ((++m_calls & 31) != 0)
        return false;
    if (std::chrono::steady_clock::now() < m_deadline)
        return false;
    m_stopped = true;
    return true;
}

size_t SearchScanner::RangeBytes(TEXTPOS from) const {
    // A negative length counts as zero bytes.
    return static_cast<size_t>(std::max<int64_t>(m_buffer.RangeLength(from, m_end, 0), 0));
}

bool SearchScanner::FindForward(const SearchStart& start, SearchHit* hit) {
    // Resetting here means StoppedByLimit only describes the latest search.
    m_stopped = false;
    if (!m_pattern.IsUsable())
        return false;
    return m_pattern.ScansWithRegex() ? RegexForward(start, hit) : PlainForward(start, hit);
}

bool SearchScanner::FindFirst(SearchHit* hit) {
    SearchStart start;
    start.from = m_start;
    start.subjectStart = m_start;
    start.subjectAtLineStart = m_start.col == 0;
    return FindForward(start, hit);
}

bool SearchScanner::FindLast(SearchHit* hit) {
    m_stopped = false;
    if (!m_pattern.IsUsable())
        return false;
    return m_pattern.ScansWithRegex() ? RegexBackward(hit) : PlainBackward(hit);
}

// ---- Plain text ---------------------------------------------------------------------------------

// Whole words by the editor's word rule (syntax/WordChars.h, without a language: a search has
// none), on whole characters of the document's encoding.
TextEncoding SearchScanner::Encoding() const {
    return m_pattern.Utf8Text() ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

bool SearchScanner::WordBreakBefore(size_t offset, const SearchStart& start, size_t fromOffset) const {
    const TextEncoding encoding = Encoding();
    // At the search start, a given charBefore takes the place of the document's character; a
    // negative one (a line end) always counts as a break.
    if (offset == fromOffset && start.charBefore != SearchStart::kDocumentChar)
        return start.charBefore < 0 || !IsWordCharacter(nullptr, static_cast<char32_t>(start.charBefore));
    if (offset > 0) {
        const std::string_view data(m_window.Data(), offset);
        return !IsWordCharacterAt(nullptr, data, PreviousCharacterStart(data, offset, encoding), encoding);
    }
    // At the very start of the window, the character before is read from the document line; column
    // 0 has nothing before it, so it counts as a break.
    const TEXTPOS pos = m_window.PositionAt(offset);
    const std::string_view line = m_buffer.LineText(pos.line);
    if (pos.col <= 0 || pos.col > static_cast<int>(line.size()))
        return true;
    const size_t at = static_cast<size_t>(pos.col);
    return !IsWordCharacterAt(nullptr, line, PreviousCharacterStart(line, at, encoding), encoding);
}

bool SearchScanner::WordBreakAfter(size_t offset) const {
    const TextEncoding encoding = Encoding();
    const std::string_view data(m_window.Data(), m_window.Size());
    if (offset < data.size()) {
        const char32_t c = CharacterAt(data, offset, encoding);
        // A character the window cuts off is read from the document.
        if (c != kNotACharacter || data.size() - offset >= 4)
            return !IsWordCharacter(nullptr, c);
    }
    const TEXTPOS pos = m_window.PositionAt(offset);
    const std::string_view line = m_buffer.LineText(pos.line);
    // A position at or past the end of the line is a break.
    if (pos.col < 0 || pos.col >= static_cast<int>(line.size()))
        return true;
    return !IsWordCharacterAt(nullptr, line, static_cast<size_t>(pos.col), encoding);
}

bool SearchScanner::PlainForward(const SearchStart& start, SearchHit* hit) {
    const std::string& needle = m_pattern.Needle();
    const size_t length = needle.size();
    const bool fold = m_pattern.IgnoreCase();
    const size_t rare = RarestByte(needle);
    TEXTPOS from = std::max(start.from, m_start);
    if (from > m_end)
        return false;
    // Even the first window has room for two needles and some slack.
    size_t target = std::max(g_firstWindow, 2 * length + 64);
    while (true) {
        if (TimeUp())
            return false;
        // The window is refilled when it does not hold `from`, or when it holds too few bytes
        // after `from` for a whole needle and does not reach the range end.
        if (!(m_window.Contains(from) &&
              (m_window.AtLimit() || m_window.Size() - m_window.OffsetOf(from) >= length))) {
            m_window.Fill(m_buffer, from, m_end, target, fold);
            // Each fill makes the next window four times as large, up to the larger of
            // g_mostWindow and twice the needle plus 64 bytes.
            target = std::min(target * 4, std::max(g_mostWindow, 2 * length + 64));
        }
        const char* data = m_window.Data();
        const size_t size = m_window.Size();
        const size_t first = m_window.OffsetOf(from);
        // SIZE_MAX when the window does not hold start.from, so charBefore applies only to a
        // candidate at start.from itself.
        const size_t fromOffset = m_window.Contains(start.from) ? m_window.OffsetOf(start.from) : SIZE_MAX;
        size_t at = first;
        while (at + length <= size) {
            const size_t candidate = FindNeedle(data, size, at, needle, rare);
            if (candidate == SIZE_MAX)
                break;
            if (!m_pattern.WholeWord() ||
                (WordBreakBefore(candidate, start, fromOffset) && WordBreakAfter(candidate + length))) {
                const TEXTPOS matchStart = m_window.PositionAt(candidate);
                // Candidates come in order, so the first one at or past the limit means none is
                // wanted.
                if (matchStart >= start.startLimit)
                    return false;
                if (hit) {
                    hit->range = {matchStart, m_window.PositionAt(candidate + length)};
                    hit->groups.clear();
                }
                return true;
            }
            at = candidate + 1;
        }
        if (m_window.AtLimit())
            return false;
        // The next window starts with the first candidate this one could not hold whole.
        const size_t next = size >= length ? size - length + 1 : 0;
        // For example, with a window of 16384 bytes and a needle of length 5, the next window
        // starts at offset 16380. Taking at least first + 1 ensures each window starts further on
        // than the last.
        from = m_window.PositionAt(std::max(next, first + 1));
        if (from >= start.startLimit)
            return false;
    }
}

bool SearchScanner::PlainBackward(SearchHit* hit) {
    const std::string& needle = m_pattern.Needle();
    const size_t length = needle.size();
    const bool fold = m_pattern.IgnoreCase();
    const size_t rare = RarestByte(needle);
    // A default SearchStart makes the word checks use the document's own characters.
    const SearchStart start; // the document's own characters around every candidate
    TEXTPOS end = m_end;
    size_t span = std::max(g_firstWindow, 2 * length + 64);
    while (true) {
        if (TimeUp())
            return false;
        // Each window covers up to `span` bytes before `end`, but never anything before the range
        // start.
        TEXTPOS from = m_buffer.OffsetPosition(end, -static_cast<int64_t>(span), 0);
        if (from < m_start)
            from = m_start;
        // The stretch is at most `span` bytes (plus a pattern's length): one fill holds it.
        m_window.Fill(m_buffer, from, end, span + length + 16, fold);
        const char* data = m_window.Data();
        const size_t size = m_window.Size();
        size_t at = 0;
        bool found = false;
        size_t last = 0;
        // Every candidate in the window is tried, and the one that starts last is kept.
        while (at + length <= size) {
            const size_t candidate = FindNeedle(data, size, at, needle, rare);
            if (candidate == SIZE_MAX)
                break;
            if (!m_pattern.WholeWord() ||
                (WordBreakBefore(candidate, start, SIZE_MAX) && WordBreakAfter(candidate + length))) {
                found = true;
                last = candidate;
            }
            at = candidate + 1;
        }
        if (found) {
            if (hit) {
                hit->range = {m_window.PositionAt(last), m_window.PositionAt(last + length)};
                hit->groups.clear();
            }
            return true;
        }
        // No match at all, and the window already reaches the range start: the whole range has
        // been searched.
        if (from <= m_start)
            return false;
        // Candidates that start before this window may end inside it.
        TEXTPOS nextEnd = m_buffer.OffsetPosition(from, static_cast<int64_t>(length) - 1, 0);
        // The new end lies length - 1 bytes past the old start, so with length 4, candidates
        // starting 1 to 3 bytes before it can now fit. Any candidate starting at the old start or
        // later would not fit, so none is tried twice.
        end = std::min(nextEnd, end);
        span = std::min(span * 4, std::max(g_mostWindow, 2 * length + 64));
    }
}

// ---- Regular expressions ------------------------------------------------------------------------

bool SearchScanner::RegexForward(const SearchStart& start, SearchHit* hit) {
    const Regex& regex = m_pattern.Compiled();
    // The subject start is clamped into the range, and `from` into the span from the subject start
    // to the range end.
    const TEXTPOS subjectStart = std::clamp(start.subjectStart, m_start, m_end);
    TEXTPOS from = std::clamp(start.from, subjectStart, m_end);
    // At least one byte is kept before `from`, even for a pattern that reports no lookbehind.
    const int64_t lookbehind = static_cast<int64_t>(std::max<size_t>(m_pattern.Lookbehind(), 1));
    // A pattern using \G gets a first window as large as the whole rest of the range, so one fill
    // holds the entire subject.
    size_t target = m_pattern.NeedsWholeSubject() ? RangeBytes(subjectStart) + 16 : g_firstWindow;
    bool refill = false;
    RegexClock clock;
    clock.deadline = m_deadline;
    RegexGroups groups;
    while (true) {
        if (from >= start.startLimit || TimeUp())
            return false;
        // Keep the bytes a match attempt at `from` may look back on.
        TEXTPOS keep = from;
        if (from > subjectStart)
            keep = std::max(m_buffer.OffsetPosition(from, -lookbehind, 0), subjectStart);
        // The window is refilled after a partial match, when `keep` has left it, or when `from` is
        // at its end and the range goes on past it.
        if (refill || !m_window.Contains(keep) ||
            !(m_window.AtLimit() || m_window.OffsetOf(from) < m_window.Size())) {
            m_window.Fill(m_buffer, keep, m_end, target, false);
            refill = false;
        }
        const size_t keepOffset = m_window.OffsetOf(keep);
        const char* subject = m_window.Data() + keepOffset;
        const size_t length = m_window.Size() - keepOffset;
        const size_t offset = m_window.OffsetOf(from) - keepOffset;
        const bool last = m_window.AtLimit();
        // Only the subject's own start uses the caller's flag; any other start is at a line start
        // only at column 0.
        const bool atLineStart = keep == subjectStart ? start.subjectAtLineStart : keep.col == 0;
        unsigned flags = atLineStart ? 0u : RegexNotBol;
        // A window that stops short of the range end allows a partial match. A window ending at a
        // range end that is not the end of the document forbids matching an end of line there.
        if (!last)
            flags |= RegexPartial;
        else if (!m_endIsDocumentEnd)
            flags |= RegexNotEol;
        const RegexResult result =
            regex.Match(std::string_view(subject, length), offset, flags, &groups, &clock);
        const RegexSpan& whole = groups.Whole();
        if (result == RegexResult::Match) {
            const TEXTPOS matchStart = m_window.PositionAt(keepOffset + whole.start);
            if (matchStart >= start.startLimit)
                return false;
            if (hit) {
                hit->range = {matchStart, m_window.PositionAt(keepOffset + whole.end)};
                hit->groups.clear();
                // Groups are copied out of the window now, since the next fill will replace it; a
                // group that took no part is stored as an empty string.
                for (unsigned i = 0; i < groups.count; ++i) {
                    const RegexSpan& span = groups.spans[i];
                    if (span.IsSet())
                        hit->groups.emplace_back(subject + span.start, span.Length());
                    else
                        hit->groups.emplace_back();
                }
            }
            return true;
        }
        if (result == RegexResult::Partial) {
            // A match may start here and run on past the window: copy again from here, with
            // room for at least twice what this window held of it.
            const TEXTPOS partial = m_window.PositionAt(keepOffset + whole.start);
            if (partial >= start.startLimit)
                return false;
            // held counts the bytes from the partial start to the end of the window, plus the
            // lookbehind. For example, a partial at offset 0 of a 16384-byte window with a
            // lookbehind of 1 gives 16385, so the target becomes 36866.
            const size_t held =
                length - std::min<size_t>(whole.start, length) + static_cast<size_t>(lookbehind);
            target = std::max(target, 2 * held + 4096);
            // `from` never moves backward, so the search keeps making progress.
            from = std::max(partial, from);
            refill = true;
            continue;
        }
        if (result == RegexResult::NoMatch) {
            if (last)
                return false;
            from = m_window.End();
            // The target grows fourfold but never shrinks below a size a partial match has already
            // asked for.
            target = std::min(target * 4, std::max(g_mostWindow, target));
            continue;
        }
        // A match, depth or heap limit, the clock, or a subject the pattern refuses (UTF).
        m_stopped = true;
        return false;
    }
}

// Goes backward window by window, but searches each window forward over a subject that begins at
// the range start. The last match found that starts before `limit` is the result, and a later
// window never repeats a match from an earlier one.
bool SearchScanner::RegexBackward(SearchHit* hit) {
    TEXTPOS end = m_end;
    size_t span = g_firstWindow;
    // A match at the very end of the range can only be empty; it counts too.
    TEXTPOS limit = After(m_end);
    while (true) {
        // The window reaches back `span` bytes from `end`, but never before the range start.
        TEXTPOS from = std::max(m_buffer.OffsetPosition(end, -static_cast<int64_t>(span), 0), m_start);
        SearchStart start;
        start.subjectStart = m_start;
        start.subjectAtLineStart = m_start.col == 0;
        start.from = from;
        start.startLimit = limit;
        bool found = false;
        SearchHit candidate;
        // Each match moves the next attempt to the position after where it started, so overlapping
        // matches that start later replace it.
        while (RegexForward(start, &candidate)) {
            found = true;
            if (hit)
                *hit = candidate;
            TEXTPOS next = candidate.range.start;
            // The loop stops at the range end, or where NextPosition cannot move on.
            if (next >= m_end || !m_buffer.NextPosition(next))
                break;
            start.from = next;
        }
        // Running out of time or hitting a limit reports nothing found, even if an earlier match
        // was recorded.
        if (found || m_stopped)
            return found && !m_stopped;
        if (from <= m_start)
            return false;
        // In earlier windows, only matches that start before this window's start are new; they may
        // still run on into the text already searched.
        limit = from;
        end = from;
        span = std::min(span * 4, g_mostWindow);
    }
}

} // namespace korv
