#include "search/SearchPattern.h"

#include "platform/Utf8.h"
#include "search/FindOptions.h"

#include <cctype>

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

// Any byte beyond ASCII.
bool HasNonAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// A plain text as a pattern (in UTF mode) that matches exactly it; as a whole word, only where
// no word character (letters, marks, digits and connectors of every script, as the plain
// search's word rule says) is next to it.
std::string EscapedPlainText(std::string_view text, bool wholeWord) {
    constexpr std::string_view kWordChar = "[\\p{L}\\p{M}\\p{N}\\p{Pc}]";
    std::string out;
    if (wholeWord)
        out.append("(?<!").append(kWordChar).append(")");
    out += "(?:";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte >= 0x80 || std::isalnum(byte) || c == '\n' || c == '_' || c == ' ';
        if (!plain)
            out += '\\';
        out += c;
    }
    out += ")";
    if (wholeWord)
        out.append("(?!").append(kWordChar).append(")");
    return out;
}

} // namespace

SearchPattern::SearchPattern(std::string_view text, int mask)
    : m_text(text), m_regex(mask & kFindRegex), m_ignoreCase(mask & kFindIgnoreCase),
      m_wholeWord(mask & kFindWholeWord), m_utf8(mask & kFindUtf8Text) {
    const bool utf8 = m_utf8;
    if (!m_regex && utf8 && m_ignoreCase && HasNonAscii(m_text) && IsValidUtf8(m_text)) {
        // Only the pattern engine folds the case of letters beyond ASCII.
        m_scanRegex = true;
        m_compiled = Regex(EscapedPlainText(m_text, m_wholeWord),
                           RegexMultiLine | RegexCaseless | RegexWatchClock | RegexForPartial | RegexUtf);
        if (m_compiled.IsCompiled()) {
            m_lookbehind = m_compiled.MaxLookbehind();
            return;
        }
        m_scanRegex = false;
    }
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
    m_scanRegex = true;
    m_compiled = Regex(m_text, RegexMultiLine | (m_ignoreCase ? RegexCaseless : 0u) | RegexWatchClock |
                                   RegexForPartial | (utf8 ? RegexUtf : 0u));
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
