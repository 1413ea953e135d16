#include "search/SearchPattern.h"

#include "search/FindOptions.h"

namespace korv {

namespace {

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
    m_compiled = Regex(m_text, RegexMultiLine | (m_ignoreCase ? RegexCaseless : 0u) | RegexWatchClock |
                                   RegexForPartial);
    if (!m_compiled.IsCompiled())
        return;
    m_lookbehind = m_compiled.MaxLookbehind();
    m_wholeSubject = MentionsMatchStart(m_text);
}

SearchPattern::~SearchPattern() = default;

bool SearchPattern::IsUsable() const {
    if (m_text.empty())
        return false;
    return !m_regex || m_compiled.IsCompiled();
}

} // namespace korv
