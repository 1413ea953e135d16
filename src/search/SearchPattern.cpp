#include "search/SearchPattern.h"

#include "search/FindOptions.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace korv {

struct SearchPattern::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

namespace {

// Patterns longer than this are not compiled (the same bound the syntax definitions use).
constexpr size_t kMaxPatternLength = 65536;

pcre2_code* Compile(std::string_view text, uint32_t flags, std::string* error) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_max_pattern_length(context, kMaxPatternLength);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), flags,
                                     &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code && error) {
        PCRE2_UCHAR buffer[256];
        if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) > 0)
            *error = reinterpret_cast<const char*>(buffer);
        else
            *error = "pattern does not compile";
    }
    return code;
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

// \G not escaped by a backslash of its own.
bool MentionsMatchStart(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '\\')
            continue;
        if (text[i + 1] == 'G')
            return true;
        ++i;
    }
    return false;
}

} // namespace

SearchPattern::SearchPattern(std::string_view text, int mask)
    : m_text(text), m_regex(mask & kFindRegex), m_ignoreCase(mask & kFindIgnoreCase),
      m_wholeWord(mask & kFindWholeWord) {
    if (!m_regex) {
        m_needle = m_text;
        if (m_ignoreCase)
            for (char& c : m_needle)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
        return;
    }
    if (m_text.empty())
        return;
    const uint32_t flags = PCRE2_MULTILINE | (m_ignoreCase ? PCRE2_CASELESS : 0);
    pcre2_code* plain = Compile(m_text, flags, &m_compileError);
    if (!plain)
        return;
    // A callout at the start of every match attempt lets the search watch the clock: a pattern
    // that backtracks a little at each of millions of positions never trips the match limit.
    const size_t verbs = LeadingVerbsLength(m_text);
    std::string instrumented = m_text.substr(0, verbs) + "(?C1)" + m_text.substr(verbs);
    pcre2_code* code = Compile(instrumented, flags, nullptr);
    uint32_t plainGroups = 0, groups = 0;
    pcre2_pattern_info(plain, PCRE2_INFO_CAPTURECOUNT, &plainGroups);
    if (code)
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    if (!code || groups != plainGroups) {
        pcre2_code_free(code);
        code = plain;
    } else {
        pcre2_code_free(plain);
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    uint32_t lookbehind = 0;
    pcre2_pattern_info(code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind);
    m_lookbehind = lookbehind;
    m_wholeSubject = MentionsMatchStart(m_text);
    m_compiled = std::make_unique<Compiled>();
    m_compiled->code = code;
}

SearchPattern::~SearchPattern() = default;

bool SearchPattern::IsUsable() const {
    if (m_text.empty())
        return false;
    return !m_regex || m_compiled != nullptr;
}

void* SearchPattern::Code() const {
    return m_compiled ? m_compiled->code : nullptr;
}

} // namespace korv
