#include "search/SearchScanner.h"

#include "document/LineBuffer.h"
#include "search/SearchPattern.h"
#include "syntax/RegexPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>

namespace korv {

namespace {

// Small at first, so that a match a few lines away is found without copying much; larger each
// time nothing is found, so that a long search makes few calls.
size_t g_firstWindow = 16 * 1024;
size_t g_mostWindow = 4 * 1024 * 1024;
double g_timeBudget = SearchScanner::kDefaultTimeBudget;

struct CalloutState {
    std::chrono::steady_clock::time_point deadline;
    unsigned count = 0;
    bool expired = false;
};

// Called at the start of every match attempt; the clock is read every so often only.
int CheckClock(pcre2_callout_block*, void* data) {
    auto* state = static_cast<CalloutState*>(data);
    if ((++state->count & 63) != 0)
        return 0;
    if (std::chrono::steady_clock::now() >= state->deadline) {
        state->expired = true;
        return PCRE2_ERROR_CALLOUT;
    }
    return 0;
}

// The match context, match data and JIT stack, made once per thread and reused.
class MatchMachine {
public:
    MatchMachine()
        : m_context(pcre2_match_context_create(nullptr)),
          m_data(pcre2_match_data_create(SearchPattern::kMaxPairs, nullptr)),
          m_stack(pcre2_jit_stack_create(32 * 1024, 16 * 1024 * 1024, nullptr)) {
        pcre2_set_match_limit(m_context, RegexPattern::kMatchLimit);
        pcre2_set_depth_limit(m_context, RegexPattern::kDepthLimit);
        pcre2_set_heap_limit(m_context, 64 * 1024); // KiB
        if (m_stack)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~MatchMachine() {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
    }
    MatchMachine(const MatchMachine&) = delete;
    MatchMachine& operator=(const MatchMachine&) = delete;

    int Match(pcre2_code* code, const char* subject, size_t length, size_t offset, uint32_t options,
              CalloutState* state) {
        pcre2_set_callout(m_context, CheckClock, state);
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), length, offset, options, m_data,
                             m_context);
        // The JIT's stack has a ceiling of its own; the interpreter has the heap limit instead.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), length, offset,
                             options | PCRE2_NO_JIT, m_data, m_context);
        return rc;
    }
    const PCRE2_SIZE* Vector() const { return pcre2_get_ovector_pointer(m_data); }

private:
    pcre2_match_context* m_context;
    pcre2_match_data* m_data;
    pcre2_jit_stack* m_stack;
};

MatchMachine& Machine() {
    thread_local MatchMachine machine;
    return machine;
}

bool IsBreakByte(unsigned char c) {
    if (c == '\n' || c == ' ' || c == '\t')
        return true;
    const bool punctuation =
        (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
    return punctuation && c != '_';
}

// The bytes of program text and prose from the most common on; a byte not listed is rare.
constexpr char kCommonBytes[] = " etaoinsrlhdcu_mpf()g;=,.ybw0*1v{}k/x\"2-#>[]:<&3jq+z!9'%\\|8457?6@$^~`";

int Commonness(unsigned char c) {
    if (c == '\n' || c == '\t')
        return 100;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    const char* at = std::strchr(kCommonBytes, lower);
    if (!at || lower == 0)
        return 0;
    return static_cast<int>(sizeof kCommonBytes - (at - kCommonBytes));
}

// The needle's byte least likely to occur in the text: the search runs memchr for it and
// compares the rest only where it is found.
size_t RarestByte(const std::string& needle) {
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
    if (length == 0 || size < length || from > size - length)
        return SIZE_MAX;
    const char key = needle[rare];
    const char* scan = data + from + rare;
    const char* const last = data + (size - length) + rare; // the key of the last candidate
    while (scan <= last) {
        const void* hit = std::memchr(scan, key, static_cast<size_t>(last - scan) + 1);
        if (!hit)
            return SIZE_MAX;
        const char* candidate = static_cast<const char*>(hit) - rare;
        if (std::memcmp(candidate, needle.data(), length) == 0)
            return static_cast<size_t>(candidate - data);
        scan = static_cast<const char*>(hit) + 1;
    }
    return SIZE_MAX;
}

TEXTPOS After(TEXTPOS pos) {
    return {pos.line, pos.col + 1};
}

} // namespace

void SearchScanner::SetDefaultTimeBudget(double seconds) {
    g_timeBudget = seconds;
}

void SearchScanner::SetWindowSizes(size_t first, size_t most) {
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
    return static_cast<size_t>(std::max<int64_t>(m_buffer.RangeLength(from, m_end, 0), 0));
}

bool SearchScanner::FindForward(const SearchStart& start, SearchHit* hit) {
    m_stopped = false;
    if (!m_pattern.IsUsable())
        return false;
    return m_pattern.IsRegex() ? RegexForward(start, hit) : PlainForward(start, hit);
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
    return m_pattern.IsRegex() ? RegexBackward(hit) : PlainBackward(hit);
}

// ---- Plain text ---------------------------------------------------------------------------------

bool SearchScanner::WordBreakBefore(size_t offset, const SearchStart& start, size_t fromOffset) const {
    if (offset == fromOffset && start.charBefore != SearchStart::kDocumentChar)
        return start.charBefore < 0 || IsBreakByte(static_cast<unsigned char>(start.charBefore));
    if (offset > 0)
        return IsBreakByte(static_cast<unsigned char>(m_window.Data()[offset - 1]));
    const TEXTPOS pos = m_window.PositionAt(offset);
    return pos.col == 0 || m_buffer.IsWordBreak(pos.line, pos.col - 1);
}

bool SearchScanner::WordBreakAfter(size_t offset) const {
    if (offset < m_window.Size())
        return IsBreakByte(static_cast<unsigned char>(m_window.Data()[offset]));
    const TEXTPOS pos = m_window.PositionAt(offset);
    return m_buffer.IsWordBreak(pos.line, pos.col);
}

bool SearchScanner::PlainForward(const SearchStart& start, SearchHit* hit) {
    const std::string& needle = m_pattern.Needle();
    const size_t length = needle.size();
    const bool fold = m_pattern.IgnoreCase();
    const size_t rare = RarestByte(needle);
    TEXTPOS from = std::max(start.from, m_start);
    if (from > m_end)
        return false;
    size_t target = std::max(g_firstWindow, 2 * length + 64);
    while (true) {
        if (TimeUp())
            return false;
        if (!(m_window.Contains(from) &&
              (m_window.AtLimit() || m_window.Size() - m_window.OffsetOf(from) >= length))) {
            m_window.Fill(m_buffer, from, m_end, target, fold);
            target = std::min(target * 4, std::max(g_mostWindow, 2 * length + 64));
        }
        const char* data = m_window.Data();
        const size_t size = m_window.Size();
        const size_t first = m_window.OffsetOf(from);
        const size_t fromOffset = m_window.Contains(start.from) ? m_window.OffsetOf(start.from) : SIZE_MAX;
        size_t at = first;
        while (at + length <= size) {
            const size_t candidate = FindNeedle(data, size, at, needle, rare);
            if (candidate == SIZE_MAX)
                break;
            if (!m_pattern.WholeWord() ||
                (WordBreakBefore(candidate, start, fromOffset) && WordBreakAfter(candidate + length))) {
                const TEXTPOS matchStart = m_window.PositionAt(candidate);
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
    const SearchStart start; // the document's own characters around every candidate
    TEXTPOS end = m_end;
    size_t span = std::max(g_firstWindow, 2 * length + 64);
    while (true) {
        if (TimeUp())
            return false;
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
        if (from <= m_start)
            return false;
        // Candidates that start before this window may end inside it.
        TEXTPOS nextEnd = m_buffer.OffsetPosition(from, static_cast<int64_t>(length) - 1, 0);
        end = std::min(nextEnd, end);
        span = std::min(span * 4, std::max(g_mostWindow, 2 * length + 64));
    }
}

// ---- Regular expressions ------------------------------------------------------------------------

bool SearchScanner::RegexForward(const SearchStart& start, SearchHit* hit) {
    auto* code = static_cast<pcre2_code*>(m_pattern.Code());
    const TEXTPOS subjectStart = std::clamp(start.subjectStart, m_start, m_end);
    TEXTPOS from = std::clamp(start.from, subjectStart, m_end);
    const int64_t lookbehind = static_cast<int64_t>(std::max<size_t>(m_pattern.Lookbehind(), 1));
    size_t target = m_pattern.NeedsWholeSubject() ? RangeBytes(subjectStart) + 16 : g_firstWindow;
    bool refill = false;
    CalloutState clock;
    clock.deadline = m_deadline;
    MatchMachine& machine = Machine();
    while (true) {
        if (from >= start.startLimit || TimeUp())
            return false;
        // Keep the bytes a match attempt at `from` may look back on.
        TEXTPOS keep = from;
        if (from > subjectStart)
            keep = std::max(m_buffer.OffsetPosition(from, -lookbehind, 0), subjectStart);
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
        const bool atLineStart = keep == subjectStart ? start.subjectAtLineStart : keep.col == 0;
        uint32_t options = atLineStart ? 0 : PCRE2_NOTBOL;
        if (!last)
            options |= PCRE2_PARTIAL_HARD;
        else if (!m_endIsDocumentEnd)
            options |= PCRE2_NOTEOL;
        const int rc = machine.Match(code, subject, length, offset, options, &clock);
        const PCRE2_SIZE* vector = machine.Vector();
        if (rc >= 0) {
            const TEXTPOS matchStart = m_window.PositionAt(keepOffset + vector[0]);
            if (matchStart >= start.startLimit)
                return false;
            if (hit) {
                const size_t matchEnd = std::max(vector[1], vector[0]);
                hit->range = {matchStart, m_window.PositionAt(keepOffset + matchEnd)};
                hit->groups.clear();
                const int pairs = rc == 0 ? static_cast<int>(SearchPattern::kMaxPairs) : rc;
                for (int i = 0; i < pairs; ++i) {
                    const PCRE2_SIZE a = vector[2 * i], b = vector[2 * i + 1];
                    if (a == PCRE2_UNSET || b == PCRE2_UNSET || b < a)
                        hit->groups.emplace_back();
                    else
                        hit->groups.emplace_back(subject + a, b - a);
                }
            }
            return true;
        }
        if (rc == PCRE2_ERROR_PARTIAL) {
            // A match may start here and run on past the window: copy again from here, with
            // room for at least twice what this window held of it.
            const TEXTPOS partial = m_window.PositionAt(keepOffset + vector[0]);
            if (partial >= start.startLimit)
                return false;
            const size_t held =
                length - std::min<size_t>(vector[0], length) + static_cast<size_t>(lookbehind);
            target = std::max(target, 2 * held + 4096);
            from = std::max(partial, from);
            refill = true;
            continue;
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (last)
                return false;
            from = m_window.End();
            target = std::min(target * 4, std::max(g_mostWindow, target));
            continue;
        }
        // A match, depth or heap limit, the clock, or a subject the pattern refuses (UTF).
        m_stopped = true;
        return false;
    }
}

bool SearchScanner::RegexBackward(SearchHit* hit) {
    TEXTPOS end = m_end;
    size_t span = g_firstWindow;
    // A match at the very end of the range can only be empty; it counts too.
    TEXTPOS limit = After(m_end);
    while (true) {
        TEXTPOS from = std::max(m_buffer.OffsetPosition(end, -static_cast<int64_t>(span), 0), m_start);
        SearchStart start;
        start.subjectStart = m_start;
        start.subjectAtLineStart = m_start.col == 0;
        start.from = from;
        start.startLimit = limit;
        bool found = false;
        SearchHit candidate;
        while (RegexForward(start, &candidate)) {
            found = true;
            if (hit)
                *hit = candidate;
            TEXTPOS next = candidate.range.start;
            if (next >= m_end || !m_buffer.NextPosition(next))
                break;
            start.from = next;
        }
        if (found || m_stopped)
            return found && !m_stopped;
        if (from <= m_start)
            return false;
        limit = from;
        end = from;
        span = std::min(span * 4, g_mostWindow);
    }
}

} // namespace korv
