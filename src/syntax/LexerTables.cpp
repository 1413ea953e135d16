/*
 * Works out, once per settled language, a class mask for each of the 256 bytes, a word table of
 * its lists and the helpers that answer "number at". The constructor sets the plain classes first,
 * then marks the first bytes of number patterns, comment, string and tag opens and non-word lists,
 * and only then derives the inert-punctuation, plain-word and plain-number bits, which read those
 * marks. IsKeyword and WordBits use the word table during lexing; NumberAt tries the hand-written
 * C number shapes, then the joined alternation, then each pattern filtered by its first bytes.
 */
#include "syntax/LexerTables.h"

#include "platform/Assert.h"
#include "syntax/CLanguage.h"
#include "syntax/CNumberShape.h"
#include "syntax/TextCase.h"

#include <algorithm>
#include <memory>

namespace korv {

namespace {

// Marks the bytes that a text stored for a prefix match can begin with; both cases of a letter
// when the comparison ignores case.
void MarkFirst(std::array<uint32_t, 256>& classes, const std::string& text, uint32_t bit, bool anyCase) {
    if (text.empty())
        return;
    unsigned char first = static_cast<unsigned char>(text[0]);
    classes[first] |= bit;
    // With case ignored, every byte whose lower-case form equals the first byte is marked as well:
    // a line comment "rem" marks both 'r' and 'R'.
    if (anyCase)
        for (int c = 0; c < 256; ++c)
            if (AsciiLower(static_cast<char>(c)) == static_cast<char>(first))
                classes[c] |= bit;
}

// The bytes a number pattern can begin with (none when it does not compile: it never matches).
std::bitset<256> NumberStarts(const RegexPattern& pattern) {
    // Compiled() compiles the pattern here if it has not been compiled yet, so building the tables
    // compiles every number pattern.
    return pattern.Compiled().FirstBytes();
}

// Whether a pattern keeps its meaning as one alternative of a larger pattern: no references to
// groups by number or name, no verbs, no quoting or extended mode that could run past its end,
// no recursion or conditions; only plain, look-ahead and look-behind groups.
bool JoinsSafely(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // A backslash as the last byte would escape the ")" that joining puts after the text,
            // so the pattern is refused.
            if (i + 1 >= text.size())
                return false;
            char next = text[i + 1];
            // A digit after a backslash can name a group by number, and numbers shift once other
            // patterns' groups come before it; \Q and \E quote, \g and \k refer to groups, \K
            // resets the match start, and \c, \N, \x and \o are refused with them.
            if ((next >= '0' && next <= '9') || next == 'Q' || next == 'E' || next == 'K' || next == 'g' ||
                next == 'k' || next == 'c' || next == 'N' || next == 'x' || next == 'o')
                return false;
            // Any other escape is stepped over as a pair, so in "\(" the bracket is not taken for
            // a group, and in "\\(" the second backslash does not escape the bracket.
            ++i;
            continue;
        }
        // Only "(?" and "(*" are checked; a plain capturing "(" passes here, and Join counts such
        // groups instead.
        if (text[i] == '(' && i + 1 < text.size() && (text[i + 1] == '?' || text[i + 1] == '*')) {
            // "(*" begins a PCRE2 verb or start-of-pattern option, such as "(*SKIP)" or "(*UTF)".
            if (text[i + 1] == '*')
                return false;
            std::string_view rest = std::string_view(text).substr(i + 2);
            // After "(?" only ":", "=", "!", "<=" and "<!" pass; inline options such as "(?i)",
            // named groups such as "(?<n>", recursion and conditions are refused.
            if (!(rest.starts_with(":") || rest.starts_with("=") || rest.starts_with("!") ||
                  rest.starts_with("<=") || rest.starts_with("<!")))
                return false;
        }
    }
    // Example: "[0-9]+\.[0-9]*" joins safely, the escaped dot being stepped over; "(a)\1" does
    // not, stopping at "\1".
    return true;
}

// `known` is false for a pattern that did not compile, whose count says nothing; the count itself
// comes from the compiled form either way.
uint32_t CaptureCount(const RegexPattern& pattern, bool& known) {
    known = pattern.IsCompiled();
    return pattern.Compiled().CaptureCount();
}

} // namespace

// The number patterns joined into one alternation, compiled (and JIT-compiled) once.
struct LexerTables::NumberMatcher {
    Regex regex;

    // The patterns as one alternation, or none when they do not join safely.
    static std::unique_ptr<NumberMatcher> Join(const std::vector<RegexPattern>& patterns) {
        std::string joined;
        unsigned options = 0;
        uint32_t captures = 0;
        size_t alternatives = 0;
        // Patterns are taken in the language's order, so the alternatives stand in the order
        // NumberAtByPatterns tries them.
        for (const RegexPattern& pattern : patterns) {
            if (!pattern.IsCompiled())
                continue; // never matches on its own either
            // The alternation compiles under one options value, so the first compiled pattern sets
            // it and any other value refuses the join.
            if (alternatives > 0 && pattern.Options() != options)
                return nullptr;
            options = pattern.Options();
            bool known = false;
            // The "(?:" wrappers capture nothing, so the joined pattern must have exactly the sum
            // of the parts' groups; the check after compiling compares against this sum.
            captures += CaptureCount(pattern, known);
            if (!known || !JoinsSafely(pattern.Text()))
                return nullptr;
            // The post-increment puts "|" before every alternative but the first: "[0-9]+" and
            // "0x[0-9a-f]+" join as "(?:[0-9]+)|(?:0x[0-9a-f]+)".
            if (alternatives++ > 0)
                joined += '|';
            joined += "(?:" + pattern.Text() + ")";
        }
        // With no compiled pattern or only one, no matcher is made and the patterns are run one by
        // one.
        if (alternatives < 2)
            return nullptr;
        auto made = std::make_unique<NumberMatcher>();
        made->regex = Regex(joined, options);
        // A joined text that fails to compile, for example by passing the length limit, or whose
        // group count differs from the sum refuses the join.
        if (!made->regex.IsCompiled() || made->regex.CaptureCount() != captures)
            return nullptr;
        return made;
    }

    // The match's length; 0 for an empty match; -1 for no match; -2 when the match stopped on a
    // limit or an error (the answer is then not known).
    long Match(std::string_view text) const {
        RegexSpan whole;
        switch (regex.MatchWhole(text, 0, 0, whole)) {
        case RegexResult::Match:
            return static_cast<long>(whole.Length());
        case RegexResult::NoMatch:
            return -1;
        default:
            return -2;
        }
    }
};

// A language with tags and an empty keyword list counts every word as a keyword.
LexerTables::LexerTables(const CLanguage& language)
    : m_language(language), m_hasTags(language.HasTags()), m_ignoreCase(language.IgnoreCase()),
      m_everyWordIsKeyword(language.HasTags() && language.Keywords().empty()) {
    // The collection settles a language when it hands it out; an unsettled one has no words yet.
    KORV_ASSERT(language.IsSettled());
    for (int i = 0; i < 256; ++i) {
        char c = static_cast<char>(i);
        uint32_t bits = 0;
        // Printable is a tab or any byte from 0x20 up except 0x7F; as a signed char, bytes above
        // 0x7F are negative, so the range tests use i, not c.
        if (c == '\t' || (i >= 0x20 && i != 0x7F))
            bits |= kPrintable;
        if (c == ' ' || c == '\t')
            bits |= kSpace;
        // The four ranges are ASCII punctuation: "!" to "/", ":" to "@", "[" to "`" and "{" to
        // "~".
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
    // m_numberFirst gets one entry per number pattern, in the same order, so NumberAtByPatterns
    // can index it by the pattern's index; the union of all entries becomes kNumberFirst.
    for (const RegexPattern& pattern : language.NumberPatterns()) {
        m_numberFirst.push_back(NumberStarts(pattern));
        for (int c = 0; c < 256; ++c)
            if (m_numberFirst.back().test(static_cast<size_t>(c)))
                m_classes[static_cast<size_t>(c)] |= kNumberFirst;
    }
    // Null when the patterns cannot be joined; NumberAtByPatterns then runs them one by one.
    m_numberMatcher = NumberMatcher::Join(language.NumberPatterns());
    // When CNumberShape::Fits accepts the patterns, NumberAt asks the hand matcher first.
    m_cNumbers = CNumberShape::Fits(language.NumberPatterns());
    // Comment openers are marked in both cases when the language ignores case; strings, tags and
    // the non-word lists mark only their first byte as written.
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

    // begins gathers every bit that means a byte can start something other than an operator.
    const uint32_t begins = kWordStart | kWordChar | kSpace | kRegexpDelimiter | kExpectRegexpChar |
                            kNumberFirst | kBlockOpenFirst | kLineCommentFirst | kColumn0CommentFirst |
                            kStringOpenFirst | kTagOpenFirst | kNonWordKeywordFirst | kNonWordUser1First |
                            kNonWordUser2First | kNonWordUser3First;
    // The derived bits are set only in languages without tags, the condition stopping each loop
    // before its first pass. These loops must stay after every MarkFirst call, since they read the
    // bits those calls set. Example: when ";" begins no comment, string, list entry or regular
    // expression, it is printable punctuation with none of begins and gets kInertPunct.
    for (int i = 0; i < 256 && !m_hasTags; ++i) {
        const char c = static_cast<char>(i);
        if ((m_classes[i] & (kPrintable | kPunct | begins)) == (kPrintable | kPunct) &&
            !language.IsPreprocessorChar(c) && !language.IsPrepQuoteOpen(c) && !language.IsRegexpStart(c))
            m_classes[i] |= kInertPunct;
    }
    // For a plain word start only blanks, regular-expression delimiters and comment openers
    // disqualify; number, string, tag and non-word list bits do not.
    const uint32_t beginsMore =
        kSpace | kRegexpDelimiter | kBlockOpenFirst | kLineCommentFirst | kColumn0CommentFirst;
    for (int i = 0; i < 256 && !m_hasTags; ++i) {
        const char c = static_cast<char>(i);
        if ((m_classes[i] & (kPrintable | kWordStart | beginsMore)) == (kPrintable | kWordStart) &&
            !language.IsPreprocessorChar(c) && !language.IsPrepQuoteOpen(c) && !language.IsRegexpStart(c))
            m_classes[i] |= kPlainWordStart;
    }

    // A plain number start may still be punctuation, a word character or the first byte of a
    // non-word list entry, since those bits are not in beginsOther; a word start never qualifies.
    // Example: "0" to "9", when they begin number patterns and are not word starts, get
    // kPlainNumberStart.
    const uint32_t beginsOther = kWordStart | kSpace | kRegexpDelimiter | kBlockOpenFirst |
                                 kLineCommentFirst | kColumn0CommentFirst | kStringOpenFirst | kTagOpenFirst;
    for (int i = 0; i < 256 && !m_hasTags; ++i) {
        const char c = static_cast<char>(i);
        if ((m_classes[i] & (kPrintable | kNumberFirst | beginsOther)) == (kPrintable | kNumberFirst) &&
            !language.IsPreprocessorChar(c) && !language.IsPrepQuoteOpen(c) && !language.IsRegexpStart(c))
            m_classes[i] |= kPlainNumberStart;
    }

    // A word in several lists keeps the union of their bits, as Add merges them; words go in as
    // the lists hold them.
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

// Reached from IsKeyword when the language ignores case or counts every word as a keyword; `bits`
// are the caller's lookup of the word as written.
bool LexerTables::IsKeywordSlow(std::string_view word, uint32_t bits) const {
    if (m_everyWordIsKeyword)
        return true;
    if (!m_ignoreCase)
        return (bits & WordClassTable::kKeyword) != 0;
    // Words up to 64 bytes are lowered into a stack buffer; a longer one is left to the language's
    // own IsKeyword.
    char lower[64];
    if (word.size() > sizeof lower)
        return m_language.IsKeyword(word);
    bool changed = false;
    for (size_t i = 0; i < word.size(); ++i) {
        lower[i] = AsciiLower(word[i]);
        changed |= lower[i] != word[i];
    }
    // A word with no upper-case letter was already looked up as it stands, so its bits answer
    // without a second lookup: "while" uses bits, "While" looks up "while".
    if (!changed)
        return (bits & WordClassTable::kKeyword) != 0;
    return (m_words.Find(std::string_view(lower, word.size())) & WordClassTable::kKeyword) != 0;
}

LexerTables::~LexerTables() = default;

int LexerTables::NumberAt(std::string_view text) const {
    // The hand matcher's length counts when it is 0 or more; a negative result passes the text on
    // to the patterns.
    if (m_cNumbers) {
        const int length = CNumberShape::LengthAt(text);
        if (length >= 0)
            return length;
    }
    return NumberAtByPatterns(text);
}

int LexerTables::NumberAtByPatterns(std::string_view text) const {
    // Empty text has no first byte to test and no number.
    if (text.empty())
        return 0;
    if (m_numberMatcher) {
        long length = m_numberMatcher->Match(text);
        // A non-empty match is capped at the text's length.
        if (length > 0)
            return static_cast<int>(std::min<long>(length, static_cast<long>(text.size())));
        if (length == -1)
            return 0; // no alternative matches: no pattern does
        // An alternative matched empty (the patterns after it may still match), or a limit
        // stopped the joined match: the patterns one by one decide.
    }
    const std::vector<RegexPattern>& patterns = m_language.NumberPatterns();
    // The first byte selects patterns through m_numberFirst, whose entries line up with the
    // patterns.
    const size_t first = static_cast<unsigned char>(text[0]);
    // Patterns run in order and the first non-empty match wins; an empty match or no match (0 or
    // -1) moves on to the next pattern. Example: for "0x1F", a pattern whose first bytes lack "0"
    // is never run.
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!m_numberFirst[i].test(first))
            continue;
        long length = patterns[i].MatchLengthAt(text);
        if (length > 0)
            return static_cast<int>(std::min<long>(length, static_cast<long>(text.size())));
    }
    return 0;
}

} // namespace korv
