#include "syntax/RegexPattern.h"
#include "syntax/RegexLimits.h"

namespace korv {

struct RegexPattern::Code {
    pcre2_code* code = nullptr;
    bool jit = false;
    ~Code() { pcre2_code_free(code); }
};

namespace {

pcre2_compile_context* CompileContext() {
    static pcre2_compile_context* context = [] {
        pcre2_compile_context* made = pcre2_compile_context_create(nullptr);
        pcre2_set_max_pattern_length(made, RegexPattern::kMaxPatternLength);
        return made;
    }();
    return context;
}

// One per thread, reused, so that a match allocates nothing unless groups are asked for.
class MatchData {
public:
    MatchData() : m_data(pcre2_match_data_create(kPairs, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(m_data); }
    pcre2_match_data* Get() { return m_data; }
    static constexpr uint32_t kPairs = 32;

private:
    pcre2_match_data* m_data;
};

} // namespace

RegexPattern::RegexPattern(std::string text, unsigned options) : m_text(std::move(text)), m_options(options) {
    uint32_t flags = 0;
    if (options & RegexCaseless)
        flags |= PCRE2_CASELESS;
    if (options & RegexMultiLine)
        flags |= PCRE2_MULTILINE;
    if (options & RegexAnchored)
        flags |= PCRE2_ANCHORED;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_text.data()), m_text.size(), flags,
                                     &errorCode, &errorOffset, CompileContext());
    if (!code) {
        PCRE2_UCHAR buffer[256];
        if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) > 0)
            m_compileError = reinterpret_cast<const char*>(buffer);
        else
            m_compileError = "pattern does not compile";
        return;
    }
    auto made = std::make_shared<Code>();
    made->code = code;
    made->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    m_code = std::move(made);
}

bool RegexPattern::Search(std::string_view subject, RegexMatch* match, size_t offset) const {
    return Run(subject, offset, false, match, nullptr);
}

bool RegexPattern::MatchAt(std::string_view subject, RegexMatch* match, size_t offset) const {
    return Run(subject, offset, true, match, nullptr);
}

long RegexPattern::MatchLengthAt(std::string_view subject, size_t offset) const {
    size_t length = 0;
    return Run(subject, offset, true, nullptr, &length) ? static_cast<long>(length) : -1;
}

bool RegexPattern::Run(std::string_view subject, size_t offset, bool anchored, RegexMatch* match,
                       size_t* length) const {
    if (!m_code || offset > subject.size())
        return false;
    thread_local MatchData data;
    static const char kNothing[] = "";
    const char* bytes = subject.data() ? subject.data() : kNothing;
    // A pattern compiled anchored needs no match-time option, which keeps it on the JIT path.
    uint32_t flags = anchored && !(m_options & RegexAnchored) ? PCRE2_ANCHORED : 0;
    int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(bytes), subject.size(), offset, flags,
                         data.Get(), LimitedMatchContext());
    if (rc < 0)
        return false; // no match, or a limit was reached
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.Get());
    if (length)
        *length = ovector[1] >= ovector[0] ? ovector[1] - ovector[0] : 0;
    if (!match)
        return true;
    match->start = ovector[0];
    match->length = ovector[1] >= ovector[0] ? ovector[1] - ovector[0] : 0;
    match->groups.clear();
    // rc is 0 when the groups did not all fit the vector; then keep what did fit.
    uint32_t count = rc == 0 ? pcre2_get_ovector_count(data.Get()) : static_cast<uint32_t>(rc);
    for (uint32_t i = 0; i < count; ++i) {
        PCRE2_SIZE from = ovector[2 * i], to = ovector[2 * i + 1];
        if (from == PCRE2_UNSET || to == PCRE2_UNSET || to < from)
            match->groups.emplace_back();
        else
            match->groups.emplace_back(subject.substr(from, to - from));
    }
    return true;
}

pcre2_match_context* LimitedMatchContext() {
    static pcre2_match_context* context = [] {
        pcre2_match_context* made = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(made, RegexPattern::kMatchLimit);
        pcre2_set_depth_limit(made, RegexPattern::kDepthLimit);
        pcre2_set_heap_limit(made, 64 * 1024); // KiB
        return made;
    }();
    return context;
}

} // namespace korv
