#include "platform/Regex.h"

#include "platform/Utf8.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace korv {

struct Regex::Code {
    pcre2_code* code = nullptr;
    bool jit = false;
    ~Code() { pcre2_code_free(code); }
};

namespace {

// Shared and read-only once made.
pcre2_compile_context* CompileContext() {
    static pcre2_compile_context* context = [] {
        pcre2_compile_context* made = pcre2_compile_context_create(nullptr);
        pcre2_set_max_pattern_length(made, Regex::kMaxPatternLength);
        return made;
    }();
    return context;
}

pcre2_code* CompileCode(std::string_view text, uint32_t flags, std::string* error) {
    static const char kNothing[] = "";
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : kNothing),
                                     text.size(), flags, &errorCode, &errorOffset, CompileContext());
    if (!code && error) {
        PCRE2_UCHAR buffer[256];
        if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) > 0)
            *error = reinterpret_cast<const char*>(buffer);
        else
            *error = "pattern does not compile";
    }
    return code;
}

uint32_t CaptureCountOf(const pcre2_code* code) {
    uint32_t count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

// The start-of-pattern settings "(*UTF)", "(*LIMIT_MATCH=n)" ... must stay in front.
size_t LeadingVerbsLength(std::string_view text) {
    size_t at = 0;
    while (text.size() - at >= 4 && text[at] == '(' && text[at + 1] == '*') {
        size_t i = at + 2;
        while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || text[i] == '_'))
            ++i;
        if (i == at + 2)
            break;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
        }
        if (i >= text.size() || text[i] != ')')
            break;
        at = i + 1;
    }
    return at;
}

// Called at the start of every match attempt of a pattern compiled with RegexWatchClock; the
// clock is read every so often only.
int CheckClock(pcre2_callout_block*, void* data) {
    auto* clock = static_cast<RegexClock*>(data);
    if ((++clock->count & 63) != 0)
        return 0;
    if (std::chrono::steady_clock::now() >= clock->deadline) {
        clock->expired = true;
        return PCRE2_ERROR_CALLOUT;
    }
    return 0;
}

// The match context (the limits and the JIT stack) and the match data, made once per thread
// and reused, so that a match allocates nothing.
class MatchMachine {
public:
    MatchMachine()
        : m_context(pcre2_match_context_create(nullptr)),
          m_data(pcre2_match_data_create(RegexGroups::kMaxGroups, nullptr)),
          m_stack(pcre2_jit_stack_create(32 * 1024, 16 * 1024 * 1024, nullptr)) {
        if (m_context) {
            pcre2_set_match_limit(m_context, Regex::kMatchLimit);
            pcre2_set_depth_limit(m_context, Regex::kDepthLimit);
            pcre2_set_heap_limit(m_context, Regex::kHeapLimitKiB);
            if (m_stack)
                pcre2_jit_stack_assign(m_context, nullptr, m_stack);
        }
    }
    ~MatchMachine() {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
    }
    MatchMachine(const MatchMachine&) = delete;
    MatchMachine& operator=(const MatchMachine&) = delete;

    bool Usable() const { return m_context && m_data; }
    pcre2_match_context* Context() { return m_context; }
    pcre2_match_data* Data() { return m_data; }

private:
    pcre2_match_context* m_context;
    pcre2_match_data* m_data;
    pcre2_jit_stack* m_stack;
};

} // namespace

Regex::Regex(std::string_view text, unsigned options) : m_options(options) {
    uint32_t flags = 0;
    if (options & RegexCaseless)
        flags |= PCRE2_CASELESS;
    if (options & RegexMultiLine)
        flags |= PCRE2_MULTILINE;
    if (options & RegexAnchored)
        flags |= PCRE2_ANCHORED;
    pcre2_code* code = nullptr;
    if (options & RegexUtf) {
        code = CompileCode(text, flags | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &m_error);
        if (code) {
            flags |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
        } else {
            // Not valid UTF-8 itself (or a construct UTF mode refuses): matched as bytes.
            m_options &= ~static_cast<unsigned>(RegexUtf);
            m_error.clear();
        }
    }
    if (!code)
        code = CompileCode(text, flags, &m_error);
    if (!code)
        return;
    if (options & RegexWatchClock) {
        const size_t verbs = LeadingVerbsLength(text);
        std::string watched(text.substr(0, verbs));
        watched += "(?C1)";
        watched += text.substr(verbs);
        pcre2_code* instrumented = CompileCode(watched, flags, nullptr);
        if (instrumented && CaptureCountOf(instrumented) == CaptureCountOf(code)) {
            pcre2_code_free(code);
            code = instrumented;
        } else {
            pcre2_code_free(instrumented);
        }
    }
    auto made = std::make_shared<Code>();
    made->code = code;
    const uint32_t jitModes = PCRE2_JIT_COMPLETE | (options & RegexForPartial ? PCRE2_JIT_PARTIAL_HARD : 0u);
    made->jit = pcre2_jit_compile(code, jitModes) == 0;
    m_code = std::move(made);
}

uint32_t Regex::CaptureCount() const {
    return m_code ? CaptureCountOf(m_code->code) : 0;
}

size_t Regex::MaxLookbehind() const {
    uint32_t lookbehind = 0;
    if (m_code)
        pcre2_pattern_info(m_code->code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind);
    // Counted in characters; in UTF mode a character is up to four bytes.
    return (m_options & RegexUtf) ? size_t(lookbehind) * 4 : lookbehind;
}

std::bitset<256> Regex::FirstBytes() const {
    std::bitset<256> first;
    if (!m_code)
        return first;
    // In UTF mode a character's other case may begin with another byte beyond ASCII (the
    // Kelvin sign folds to "k"), and a one-byte subject cannot judge a byte that starts a longer
    // character: every such byte stays in.
    const bool utf = m_options & RegexUtf;
    const auto widened = [utf](std::bitset<256> set, bool caseless) {
        if (utf && caseless)
            for (unsigned c = 0x80; c < 0x100; ++c)
                set.set(c);
        return set;
    };
    const bool caseless = m_options & RegexCaseless;
    // Tried with a one-byte subject and hard partial matching, a byte fails outright only when no
    // match can start with it, whatever follows (an empty match or a limit keeps it in).
    const auto canStartWith = [this](unsigned c) {
        const char subject = static_cast<char>(c);
        return Match(std::string_view(&subject, 1), 0, RegexMatchAnchored | RegexPartial) !=
               RegexResult::NoMatch;
    };
    // PCRE2 keeps a record for most patterns that are not anchored: their first byte or a
    // bitmap of the bytes that can come first.
    uint32_t type = 0;
    if (!(m_options & RegexAnchored))
        pcre2_pattern_info(m_code->code, PCRE2_INFO_FIRSTCODETYPE, &type);
    if (type == 1) {
        uint32_t unit = 0;
        pcre2_pattern_info(m_code->code, PCRE2_INFO_FIRSTCODEUNIT, &unit);
        first.set(unit & 0xFF);
        // The record does not say whether the byte is compared without case ("(?i)" inside).
        const bool letter = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
        if (letter && canStartWith(unit ^ 0x20))
            first.set((unit ^ 0x20) & 0xFF);
        return widened(first, caseless || unit >= 0x80);
    }
    const uint8_t* bitmap = nullptr;
    if (type == 0 && !(m_options & RegexAnchored) &&
        pcre2_pattern_info(m_code->code, PCRE2_INFO_FIRSTBITMAP, &bitmap) == 0 && bitmap) {
        for (size_t c = 0; c < 256; ++c)
            first[c] = (bitmap[c / 8] >> (c % 8)) & 1;
        return widened(first, caseless);
    }
    // Anchored patterns, those that start at a line start, and those PCRE2 cannot tell: byte by
    // byte.
    for (unsigned c = 0; c < 256; ++c)
        if (canStartWith(c))
            first.set(c);
    return widened(first, true);
}

RegexResult Regex::Match(std::string_view subject, size_t offset, unsigned flags, RegexGroups* groups,
                         RegexClock* clock) const {
    return Run(subject, offset, flags, clock, groups, nullptr);
}

RegexResult Regex::MatchWhole(std::string_view subject, size_t offset, unsigned flags,
                              RegexSpan& whole) const {
    return Run(subject, offset, flags, nullptr, nullptr, &whole);
}

RegexResult Regex::Run(std::string_view subject, size_t offset, unsigned flags, RegexClock* clock,
                       RegexGroups* groups, RegexSpan* whole) const {
    if (!m_code || offset > subject.size())
        return RegexResult::NoMatch;
    // A subject that may go on and ends inside a character: the character is left to the next
    // piece, so that the match runs on to it as a partial match rather than stopping at what
    // would look like an invalid byte.
    if ((m_options & RegexUtf) && (flags & RegexPartial)) {
        const size_t tail = IncompleteUtf8Tail(subject);
        if (tail > 0 && offset <= subject.size() - tail)
            subject.remove_suffix(tail);
    }
    thread_local MatchMachine machine;
    if (!machine.Usable())
        return RegexResult::Stopped;
    uint32_t options = 0;
    // A pattern compiled anchored needs no match-time option, which keeps it on the JIT path.
    if ((flags & RegexMatchAnchored) && !(m_options & RegexAnchored))
        options |= PCRE2_ANCHORED;
    if (flags & RegexNotBol)
        options |= PCRE2_NOTBOL;
    if (flags & RegexNotEol)
        options |= PCRE2_NOTEOL;
    if (flags & RegexPartial)
        options |= PCRE2_PARTIAL_HARD;
    pcre2_match_context* context = machine.Context();
    pcre2_match_data* data = machine.Data();
    pcre2_set_callout(context, clock ? CheckClock : nullptr, clock);
    static const char kNothing[] = "";
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : kNothing);
    int rc = PCRE2_ERROR_JIT_BADOPTION;
    // The JIT entry skips the interpreter's checks; it serves complete matching without a
    // match-time anchor.
    if (m_code->jit && !(options & (PCRE2_ANCHORED | PCRE2_PARTIAL_HARD)))
        rc = pcre2_jit_match(m_code->code, bytes, subject.size(), offset, options, data, context);
    if (rc == PCRE2_ERROR_JIT_BADOPTION)
        rc = pcre2_match(m_code->code, bytes, subject.size(), offset, options, data, context);
    // The JIT's stack has a ceiling of its own; the interpreter has the heap limit instead.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(m_code->code, bytes, subject.size(), offset, options | PCRE2_NO_JIT, data, context);
    RegexResult result = RegexResult::Match;
    if (rc == PCRE2_ERROR_NOMATCH)
        return RegexResult::NoMatch;
    if (rc == PCRE2_ERROR_PARTIAL)
        result = RegexResult::Partial;
    else if (rc < 0)
        return RegexResult::Stopped;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    if (whole) // group 0 is always set by a match or a partial match
        *whole = RegexSpan{vector[0], std::max(vector[0], vector[1])};
    if (!groups)
        return result;
    // rc is 0 when the groups did not all fit the vector; a partial match reports its start.
    unsigned count = RegexGroups::kMaxGroups;
    if (result == RegexResult::Partial)
        count = 1;
    else if (rc > 0)
        count = std::min(static_cast<unsigned>(rc), RegexGroups::kMaxGroups);
    groups->count = count;
    for (unsigned i = 0; i < count; ++i) {
        const PCRE2_SIZE from = vector[2 * i], to = vector[2 * i + 1];
        if (from == PCRE2_UNSET || to == PCRE2_UNSET)
            groups->spans[i] = RegexSpan{};
        else // \K in a lookahead can end a group before its start
            groups->spans[i] = RegexSpan{from, std::max(from, to)};
    }
    return result;
}

} // namespace korv
