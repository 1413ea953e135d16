#include "syntax/LexerTables.h"

#include "syntax/CLanguage.h"
#include "syntax/TextCase.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace korv {

namespace {

// Marks the bytes that a text stored for a prefix match can begin with; both cases of a letter
// when the comparison ignores case.
void MarkFirst(std::array<uint32_t, 256>& classes, const std::string& text, uint32_t bit, bool anyCase) {
    if (text.empty())
        return;
    unsigned char first = static_cast<unsigned char>(text[0]);
    classes[first] |= bit;
    if (anyCase)
        for (int c = 0; c < 256; ++c)
            if (AsciiLower(static_cast<char>(c)) == static_cast<char>(first))
                classes[c] |= bit;
}

// The bytes a number pattern can begin with. A one-byte subject matched with hard partial
// matching fails outright only when no match can start with that byte, whatever follows; an
// empty match, an error or a limit keeps the byte in, so the filter never hides a number.
void MarkNumberStarts(std::array<uint32_t, 256>& classes, const RegexPattern& pattern) {
    if (!pattern.IsCompiled())
        return; // a pattern that does not compile never matches
    uint32_t flags = 0;
    if (pattern.Options() & RegexCaseless)
        flags |= PCRE2_CASELESS;
    if (pattern.Options() & RegexMultiLine)
        flags |= PCRE2_MULTILINE;
    if (pattern.Options() & RegexAnchored)
        flags |= PCRE2_ANCHORED;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::string& text = pattern.Text();
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), flags,
                                     &errorCode, &errorOffset, nullptr);
    pcre2_match_data* data = code ? pcre2_match_data_create_from_pattern(code, nullptr) : nullptr;
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    if (!code || !data || !context) {
        for (uint32_t& byteClass : classes)
            byteClass |= LexerTables::kNumberFirst;
    } else {
        pcre2_set_match_limit(context, RegexPattern::kMatchLimit);
        pcre2_set_depth_limit(context, RegexPattern::kDepthLimit);
        for (int c = 0; c < 256; ++c) {
            unsigned char subject = static_cast<unsigned char>(c);
            int rc = pcre2_match(code, &subject, 1, 0, PCRE2_ANCHORED | PCRE2_PARTIAL_HARD, data, context);
            if (rc != PCRE2_ERROR_NOMATCH)
                classes[c] |= LexerTables::kNumberFirst;
        }
    }
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

} // namespace

LexerTables::LexerTables(const CLanguage& language)
    : m_language(language), m_hasTags(language.HasTags()), m_ignoreCase(language.IgnoreCase()),
      m_everyWordIsKeyword(language.HasTags() && language.Keywords().empty()) {
    for (int i = 0; i < 256; ++i) {
        char c = static_cast<char>(i);
        uint32_t bits = 0;
        if (c == '\t' || (i >= 0x20 && i != 0x7F))
            bits |= kPrintable;
        if (c == ' ' || c == '\t')
            bits |= kSpace;
        if ((i >= 0x21 && i <= 0x2F) || (i >= 0x3A && i <= 0x40) || (i >= 0x5B && i <= 0x60) ||
            (i >= 0x7B && i <= 0x7E))
            bits |= kPunct;
        if (language.IsWordStart(c))
            bits |= kWordStart;
        if (language.IsWordChar(c))
            bits |= kWordChar;
        if (language.IsRegexpDelimiter(c))
            bits |= kRegexpDelimiter;
        if (language.IsRegexpSpecial(c))
            bits |= kRegexpSpecial;
        if (language.IsExpectRegexpChar(c))
            bits |= kExpectRegexpChar;
        m_classes[i] = bits;
    }
    for (const RegexPattern& pattern : language.NumberPatterns())
        MarkNumberStarts(m_classes, pattern);
    for (const DelimiterPair& pair : language.BlockComments())
        MarkFirst(m_classes, pair.open, kBlockOpenFirst, m_ignoreCase);
    for (const std::string& starter : language.LineComments())
        MarkFirst(m_classes, starter, kLineCommentFirst, m_ignoreCase);
    for (const std::string& starter : language.Column0Comments())
        MarkFirst(m_classes, starter, kColumn0CommentFirst, m_ignoreCase);
    for (const DelimiterPair& pair : language.Strings())
        MarkFirst(m_classes, pair.open, kStringOpenFirst, false);
    for (const DelimiterPair& pair : language.Tags())
        MarkFirst(m_classes, pair.open, kTagOpenFirst, false);
    for (const std::string& entry : language.NonWordKeywords())
        MarkFirst(m_classes, entry, kNonWordKeywordFirst, false);
    for (const std::string& entry : language.NonWordUser1())
        MarkFirst(m_classes, entry, kNonWordUser1First, false);
    for (const std::string& entry : language.NonWordUser2())
        MarkFirst(m_classes, entry, kNonWordUser2First, false);
    for (const std::string& entry : language.NonWordUser3())
        MarkFirst(m_classes, entry, kNonWordUser3First, false);

    for (const auto& entry : language.Keywords())
        m_words.Add(entry.first, WordClassTable::kKeyword);
    for (const std::string& word : language.User1())
        m_words.Add(word, WordClassTable::kUser1);
    for (const std::string& word : language.User2())
        m_words.Add(word, WordClassTable::kUser2);
    for (const std::string& word : language.User3())
        m_words.Add(word, WordClassTable::kUser3);
    for (const std::string& word : language.NormalWords())
        m_words.Add(word, WordClassTable::kNormal);
    for (const std::string& word : language.RegexpKeywords())
        m_words.Add(word, WordClassTable::kRegexpKeyword);
    for (const std::string& word : language.RegSubKeywords())
        m_words.Add(word, WordClassTable::kRegSubKeyword);
    for (const std::string& word : language.ExpectRegexpWords())
        m_words.Add(word, WordClassTable::kExpectRegexp);
}

bool LexerTables::IsKeyword(std::string_view word, uint32_t bits) const {
    if (m_everyWordIsKeyword)
        return true;
    if (!m_ignoreCase)
        return (bits & WordClassTable::kKeyword) != 0;
    char lower[64];
    if (word.size() > sizeof lower)
        return m_language.IsKeyword(word);
    bool changed = false;
    for (size_t i = 0; i < word.size(); ++i) {
        lower[i] = AsciiLower(word[i]);
        changed |= lower[i] != word[i];
    }
    if (!changed)
        return (bits & WordClassTable::kKeyword) != 0;
    return (m_words.Find(std::string_view(lower, word.size())) & WordClassTable::kKeyword) != 0;
}

} // namespace korv
