/*
 * Holds one language's syntax definition and answers the colouring engine's questions about the
 * text at a position: whether a word or keyword, a comment, string, tag, number or match rule
 * starts there. AddWordLine only buffers word lines; Settle parses them into the keyword map and
 * word sets and then post-processes, so the word queries reflect those lines only after Settle.
 * Post-processing lowers keywords and comment delimiters for case-insensitive languages, sorts
 * delimiters longest first, and moves entries that are not words into length-sorted lists matched
 * by prefix.
 */
#include "syntax/CLanguage.h"

#include "syntax/SyntaxWords.h"
#include "syntax/TextCase.h"

#include <algorithm>
#include <iterator>

namespace korv {

namespace {

// An empty prefix never matches, so an empty delimiter or comment starter can never claim every
// position.
bool StartsWith(std::string_view text, const std::string& prefix) {
    return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const WordSet& set, std::string_view word) {
    return set.find(word) != set.end();
}

const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

// Lower-case copy of a short word without touching the heap (words of the colouring engine are
// at most 39 bytes); longer words go to `spill`.
class LoweredWord {
public:
    // Words that fit the 64-byte buffer are lowered in place. The view points into this object, so
    // it is used only while the LoweredWord lives, as in IsKeyword.
    LoweredWord(std::string_view word) {
        if (word.size() <= sizeof m_buffer) {
            for (size_t i = 0; i < word.size(); ++i)
                m_buffer[i] = AsciiLower(word[i]);
            m_view = std::string_view(m_buffer, word.size());
        } else {
            m_spill = LowerCase(word);
            m_view = m_spill;
        }
    }
    std::string_view View() const { return m_view; }

private:
    char m_buffer[64];
    std::string m_spill;
    std::string_view m_view;
};

// Copies a captured group into a pattern as literal text.
void AppendQuoted(std::string& out, const std::string& text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Every ASCII byte that is not a letter, digit or underscore gets a backslash, so "a.b"
        // becomes "a\.b" and matches only itself. NUL and bytes of 0x80 and above are copied bare.
        bool plain = u >= 0x80 || u == 0 || u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                     (u >= 'A' && u <= 'Z');
        if (!plain)
            out += '\\';
        out += c;
    }
}

// A match rule's open or close pattern with "\1" ... "\9" (and "\0") replaced by the groups
// the context captured; empty when the expansion does not compile. (The pattern itself seldom
// compiles: a reference to a group it does not have is an error.)
RegexPattern Expand(const RegexPattern& pattern, const std::vector<std::string>& groups) {
    const std::string& text = pattern.Text();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            // A digit names a captured group, and the digit is consumed either way; a group the
            // match does not have expands to nothing. Example: "\1" with group 1 "x+y" becomes
            // "x\+y".
            if (next >= '0' && next <= '9') {
                size_t group = static_cast<size_t>(next - '0');
                if (group < groups.size())
                    AppendQuoted(out, groups[group]);
                ++i;
                continue;
            }
            out += c;
            out += next; // any other escape (an escaped backslash too) stays as written
            ++i;
            continue;
        }
        out += c;
    }
    RegexPattern expanded(std::move(out), pattern.Options());
    // A failed compile yields a default RegexPattern rather than the broken expansion.
    return expanded.IsCompiled() ? expanded : RegexPattern();
}

void SortLongestFirst(std::vector<DelimiterPair>& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const DelimiterPair& a, const DelimiterPair& b) {
        return a.open.size() > b.open.size();
    });
}

void SortNonWords(std::vector<std::string>& list) {
    // Longest first, so NonWordAt's first hit is the longest, as "<=" before "<"; equal lengths
    // are ordered alphabetically.
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
}

} // namespace

CLanguage::CLanguage(std::string name) : m_name(std::move(name)) {}

bool CLanguage::IsWordStart(char c) const {
    return IsAsciiLetter(c) || m_startWordChars.find(c) != std::string::npos;
}

// Digits may follow the first character, but IsWordStart takes them only if they are listed among
// the start characters, so "2x" is normally not a word.
bool CLanguage::IsWordChar(char c) const {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || m_inWordChars.find(c) != std::string::npos;
}

bool CLanguage::IsWord(std::string_view text) const {
    if (text.empty() || !IsWordStart(text[0]))
        return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!IsWordChar(text[i]))
            return false;
    return true;
}

bool CLanguage::IsKeyword(std::string_view word) const {
    // A language with tags but no keyword list treats every word as a keyword.
    if (!m_tags.empty() && m_keywords.empty())
        return true;
    // The keys were lowered during Settle, so only the word needs lowering here.
    if (m_ignoreCase) {
        LoweredWord lower(word);
        return m_keywords.find(lower.View()) != m_keywords.end();
    }
    return m_keywords.find(word) != m_keywords.end();
}

bool CLanguage::IsKeywordAttribute(std::string_view keyword, std::string_view word) const {
    // With no keywords at all, every attribute passes; a keyword that has no attribute set, or is
    // not in the map, fails.
    if (m_keywords.empty())
        return true;
    auto find = [this](std::string_view key, std::string_view attribute) {
        auto entry = m_keywords.find(key);
        return entry != m_keywords.end() && entry->second && Contains(*entry->second, attribute);
    };
    if (m_ignoreCase) {
        LoweredWord lowerKeyword(keyword), lowerWord(word);
        return find(lowerKeyword.View(), lowerWord.View());
    }
    return find(keyword, word);
}

bool CLanguage::IsRegexpKeyword(std::string_view word) const {
    return Contains(m_regexpKeywords, word);
}
bool CLanguage::IsRegSubKeyword(std::string_view word) const {
    return Contains(m_regSubKeywords, word);
}
bool CLanguage::IsExpectRegexpWord(std::string_view word) const {
    return Contains(m_expectRegexpWords, word);
}
bool CLanguage::IsNormalWord(std::string_view word) const {
    return Contains(m_normalWords, word);
}

// The lists are sorted longest first by SortNonWords, so the answer is the length of the longest
// entry that starts the text, or 0 when none does.
int CLanguage::NonWordAt(const std::vector<std::string>& list, std::string_view text) {
    for (const std::string& entry : list)
        if (StartsWith(text, entry))
            return Length(entry);
    return 0;
}

// For case-insensitive languages the stored starter was lowered during Settle, so only the text is
// lowered here.
bool CLanguage::CommentPrefixAt(const std::string& stored, std::string_view text) const {
    if (!m_ignoreCase)
        return StartsWith(text, stored);
    if (stored.empty() || text.size() < stored.size())
        return false;
    for (size_t i = 0; i < stored.size(); ++i)
        if (AsciiLower(text[i]) != stored[i])
            return false;
    return true;
}

bool CLanguage::LineCommentAt(std::string_view text, bool atColumn0) const {
    // At column 0 only the column-0 starters are tried, not the ordinary ones.
    const std::vector<std::string>& starters = atColumn0 ? m_column0Comments : m_lineComments;
    for (const std::string& starter : starters)
        if (CommentPrefixAt(starter, text))
            return true;
    return false;
}

// The answer indexes the longest-first sorted pairs; pass it to BlockCommentCloseAt or
// BlockCommentClose to find that opener's own closer.
int CLanguage::BlockCommentOpenAt(std::string_view text) const {
    for (size_t i = 0; i < m_blockComments.size(); ++i)
        if (CommentPrefixAt(m_blockComments[i].open, text))
            return static_cast<int>(i);
    return -1;
}

bool CLanguage::BlockCommentCloseAt(std::string_view text, int index) const {
    return CommentPrefixAt(BlockCommentClose(index), text);
}

const std::string& CLanguage::BlockCommentOpen(int index) const {
    if (index < 0 || index >= BlockCommentCount())
        return EmptyText();
    return m_blockComments[static_cast<size_t>(index)].open;
}

const std::string& CLanguage::BlockCommentClose(int index) const {
    if (index < 0 || index >= BlockCommentCount())
        return EmptyText();
    return m_blockComments[static_cast<size_t>(index)].close;
}

// Strings are tried in definition order and case-sensitively, even in a case-insensitive language,
// unlike comments.
int CLanguage::StringOpenAt(std::string_view text) const {
    for (size_t i = 0; i < m_strings.size(); ++i)
        if (StartsWith(text, m_strings[i].open))
            return static_cast<int>(i);
    return -1;
}

bool CLanguage::StringCloseAt(std::string_view text, int index) const {
    if (index < 0 || index >= StringPairCount())
        return false;
    return StartsWith(text, m_strings[static_cast<size_t>(index)].close);
}

int CLanguage::TagOpenAt(std::string_view text) const {
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (StartsWith(text, m_tags[i].open))
            return static_cast<int>(i);
    return -1;
}

bool CLanguage::TagCloseAt(std::string_view text, int index) const {
    if (index < 0 || index >= TagCount())
        return false;
    return StartsWith(text, m_tags[static_cast<size_t>(index)].close);
}

int CLanguage::TagOpenLength(int index) const {
    if (index < 0 || index >= TagCount())
        return 0;
    return Length(m_tags[static_cast<size_t>(index)].open);
}

int CLanguage::TagCloseLength(int index) const {
    if (index < 0 || index >= TagCount())
        return 0;
    return Length(m_tags[static_cast<size_t>(index)].close);
}

// The first pattern with a positive match wins; its length is clamped so it never reports more
// characters than the text holds.
int CLanguage::NumberAt(std::string_view text) const {
    for (const RegexPattern& pattern : m_numberPatterns) {
        long length = pattern.MatchLengthAt(text);
        if (length > 0)
            return static_cast<int>(std::min<long>(length, static_cast<long>(text.size())));
    }
    return 0;
}

bool CLanguage::FindMatches(std::string_view text, std::vector<MatchRule>& result, bool& backwards) const {
    if (text.empty())
        return false;
    bool found = false;
    // Only the first rule appended decides the direction reported for the whole result.
    auto append = [&](MatchRule rule, bool ruleBackwards) {
        if (result.empty())
            backwards = ruleBackwards;
        result.push_back(std::move(rule));
        found = true;
    };
    for (const MatchRule& rule : m_matchRules) {
        // A rule with a context regex applies only where the context matches at the start of the
        // text, and its open and close patterns are rebuilt from the captured groups.
        if (!rule.context.Empty()) {
            RegexMatch match;
            if (!rule.context.MatchAt(text, &match))
                continue;
            MatchRule expanded;
            expanded.context = rule.context;
            expanded.open = Expand(rule.open, match.groups);
            expanded.close = Expand(rule.close, match.groups);
            expanded.backwards = rule.backwards;
            append(std::move(expanded), rule.backwards != 0);
            continue;
        }
        // Rules without context compare the patterns' literal text: the opener gives a forward
        // rule and the closer a backward one. When opener and closer are the same text, both are
        // appended, and the forward one comes first.
        if (StartsWith(text, rule.open.Text()))
            append(MatchRule{rule.open, rule.open, rule.close, 0}, false);
        if (StartsWith(text, rule.close.Text()))
            append(MatchRule{rule.close, rule.open, rule.close, 0}, true);
    }
    return found;
}

// Key names compare without regard to case; on an unknown key the list is left as it was and the
// answer is false.
bool CLanguage::WordListOfKey(std::string_view key, WordList& list) {
    static constexpr struct {
        const char* key;
        WordList list;
    } kKeys[] = {
        {"keyword", WordList::Keywords},
        {"user1", WordList::User1},
        {"user2", WordList::User2},
        {"user3", WordList::User3},
        {"regexpkeyword", WordList::RegexpKeywords},
        {"regsubkeyword", WordList::RegSubKeywords},
        {"expectregexp", WordList::ExpectRegexp},
        {"normal", WordList::Normal},
    };
    for (const auto& entry : kKeys) {
        if (EqualNoCase(key, entry.key)) {
            list = entry.list;
            return true;
        }
    }
    return false;
}

void CLanguage::AddWordLine(WordList list, std::string_view rest) {
    m_wordLines.push_back(WordLine{list, std::string(rest)});
    m_settled = false;
}

// Runs once per batch of added lines; the buffer is released after parsing because the lines are
// not needed again.
void CLanguage::Settle() {
    if (m_settled)
        return;
    for (const WordLine& line : m_wordLines)
        ParseWordLine(line.list, line.text);
    m_wordLines.clear();
    m_wordLines.shrink_to_fit();
    PostProcess();
    m_settled = true;
}

void CLanguage::ParseWordLine(WordList list, std::string_view text) {
    if (list == WordList::Keywords) {
        ParseKeywordLine(text);
        return;
    }
    // The sets of the other lists, in the order of WordList.
    static constexpr WordSet CLanguage::*kSets[] = {
        nullptr,
        &CLanguage::m_user1,
        &CLanguage::m_user2,
        &CLanguage::m_user3,
        &CLanguage::m_regexpKeywords,
        &CLanguage::m_regSubKeywords,
        &CLanguage::m_expectRegexpWords,
        &CLanguage::m_normalWords,
    };
    // The table is indexed by the WordList value, with a null slot for Keywords, which returns
    // above. The assert stops the build if the enum and the table fall out of step.
    static_assert(std::size(kSets) == static_cast<size_t>(WordList::Normal) + 1);
    WordSet& set = this->*kSets[static_cast<size_t>(list)];
    ForEachSyntaxWord(text, [&set](std::string_view word) { set.emplace(word); });
}

// "keyword" lines: words, each optionally followed by its attributes in braces.
void CLanguage::ParseKeywordLine(std::string_view rest) {
    // Example: "if while {loop cond} \{x {}" gives "if" without attributes, "while" with loop and
    // cond, and "\{x" (the escaped brace stays in the word, backslash included) with none, since
    // empty braces leave no set. A repeated keyword takes the attributes of its last occurrence.
    const size_t n = rest.size();
    size_t i = 0;
    // A brace preceded by a backslash is an ordinary character of the word.
    auto acts = [&rest](size_t at, char brace) {
        return rest[at] == brace && (at == 0 || rest[at - 1] != '\\');
    };
    while (i < n) {
        while (i < n && IsSyntaxBlank(rest[i]))
            ++i;
        if (i >= n)
            break;
        size_t start = i;
        while (i < n && !IsSyntaxBlank(rest[i]) && !acts(i, '{'))
            ++i;
        std::string word(rest.substr(start, i - start));
        while (i < n && IsSyntaxBlank(rest[i]))
            ++i;
        std::unique_ptr<WordSet> attributes;
        if (i < n && acts(i, '{')) {
            ++i;
            auto set = std::make_unique<WordSet>();
            for (;;) {
                while (i < n && IsSyntaxBlank(rest[i]))
                    ++i;
                if (i >= n)
                    break;
                if (acts(i, '}')) {
                    ++i;
                    break;
                }
                size_t from = i;
                while (i < n && !IsSyntaxBlank(rest[i]) && !(i > from && acts(i, '}')))
                    ++i;
                set->emplace(rest.substr(from, i - from));
            }
            if (!set->empty())
                attributes = std::move(set);
        }
        if (!word.empty())
            m_keywords[word] = std::move(attributes);
    }
}

void CLanguage::PostProcess() {
    if (m_ignoreCase) {
        WordMap<std::unique_ptr<WordSet>> lowered;
        for (auto& [keyword, attributes] : m_keywords) {
            // Keywords that differ only in case merge into one lowered key and their attribute
            // sets are joined; operator[] creates the key even for a keyword without attributes.
            std::unique_ptr<WordSet>& entry = lowered[LowerCase(keyword)];
            if (!attributes)
                continue;
            if (!entry)
                entry = std::make_unique<WordSet>();
            for (const std::string& word : *attributes)
                entry->insert(LowerCase(word));
        }
        m_keywords = std::move(lowered);
        for (std::string& starter : m_lineComments)
            starter = LowerCase(starter);
        for (std::string& starter : m_column0Comments)
            starter = LowerCase(starter);
        for (DelimiterPair& pair : m_blockComments) {
            pair.open = LowerCase(pair.open);
            pair.close = LowerCase(pair.close);
        }
    }

    SortLongestFirst(m_blockComments);
    SortLongestFirst(m_tags);

    // Keywords that are not words, such as "->" when those characters are not word characters,
    // move to a prefix list and lose their attributes. The user lists get the same treatment
    // through moveNonWords, while the regexp and normal sets are left whole.
    for (auto it = m_keywords.begin(); it != m_keywords.end();) {
        if (IsWord(it->first)) {
            ++it;
            continue;
        }
        m_nonWordKeywords.push_back(it->first);
        it = m_keywords.erase(it);
    }
    auto moveNonWords = [this](WordSet& set, std::vector<std::string>& list) {
        for (auto it = set.begin(); it != set.end();) {
            if (IsWord(*it)) {
                ++it;
                continue;
            }
            list.push_back(*it);
            it = set.erase(it);
        }
        SortNonWords(list);
    };
    SortNonWords(m_nonWordKeywords);
    moveNonWords(m_user1, m_nonWordUser1);
    moveNonWords(m_user2, m_nonWordUser2);
    moveNonWords(m_user3, m_nonWordUser3);

    // An expect-regexp word that is not a keyword is taken out, and its characters join
    // m_expectRegexpChars once each, so "(" and "~=" add '(', '~' and '='. The check runs after
    // non-word keywords were removed, so those count as not keywords.
    for (auto it = m_expectRegexpWords.begin(); it != m_expectRegexpWords.end();) {
        if (m_keywords.find(*it) != m_keywords.end()) {
            ++it;
            continue;
        }
        for (char c : *it)
            if (m_expectRegexpChars.find(c) == std::string::npos)
                m_expectRegexpChars += c;
        it = m_expectRegexpWords.erase(it);
    }
}

} // namespace korv
