// What the colouring engine needs to know of one language, worked out once: a class mask per
// byte (word characters, punctuation, which bytes can begin a comment, string, tag or number)
// and one table of all its word lists. Lexing a line then asks the language only where a byte
// can begin something. Built from a settled language (CLanguage::PostProcess done) and valid
// while that language lives unchanged.
#pragma once

#include "syntax/RegexPattern.h"
#include "syntax/WordClassTable.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace korv {

class CLanguage;

class LexerTables {
public:
    enum ByteClass : uint32_t {
        kPrintable = 1u << 0, // a tab, 0x20..0x7E, or any byte above 0x7F (text in other codes)
        kSpace = 1u << 1,     // a blank or a tab
        kPunct = 1u << 2,     // ASCII punctuation
        kWordStart = 1u << 3,
        kWordChar = 1u << 4,
        kRegexpDelimiter = 1u << 5,
        kRegexpSpecial = 1u << 6,
        kExpectRegexpChar = 1u << 7,
        // Bytes that can begin a match of the language's lists and patterns.
        kNumberFirst = 1u << 8,
        kBlockOpenFirst = 1u << 9,
        kLineCommentFirst = 1u << 10,
        kColumn0CommentFirst = 1u << 11,
        kStringOpenFirst = 1u << 12,
        kTagOpenFirst = 1u << 13,
        kNonWordKeywordFirst = 1u << 14,
        kNonWordUser1First = 1u << 15,
        kNonWordUser2First = 1u << 16,
        kNonWordUser3First = 1u << 17,
        // Punctuation that begins nothing in a language without tags (no open, delimiter,
        // preprocessor character or regular expression can start with it): in the normal and
        // operator states it is an operator, and clears what the bytes before it had set up.
        kInertPunct = 1u << 18,
        // A word start that begins nothing else in a language without tags (no preprocessor
        // character, comment, regular expression or quoted name can start with it): in the
        // normal and operator states it begins a word and nothing else needs asking.
        kPlainWordStart = 1u << 19,
        // A byte that can begin a number and nothing else in a language without tags (no word,
        // blank, comment, string, regular expression, preprocessor character or quoted name):
        // in the normal and operator states only the number patterns need asking.
        kPlainNumberStart = 1u << 20,
    };

    explicit LexerTables(const CLanguage& language);
    ~LexerTables();
    LexerTables(const LexerTables&) = delete;
    LexerTables& operator=(const LexerTables&) = delete;

    const CLanguage& Language() const { return m_language; }
    uint32_t ClassOf(unsigned char c) const { return m_classes[c]; }
    // The 256 masks, for a loop that keeps them at hand.
    const uint32_t* Classes() const { return m_classes.data(); }
    bool HasTags() const { return m_hasTags; }
    // The keyword test of the language (lower-casing the word when it ignores case).
    bool IsKeyword(std::string_view word, uint32_t bits) const {
        if (!m_ignoreCase && !m_everyWordIsKeyword)
            return (bits & WordClassTable::kKeyword) != 0;
        return IsKeywordSlow(word, bits);
    }
    // The word's bits in the word table (see WordClassTable).
    uint32_t WordBits(std::string_view word) const { return m_words.Find(word); }
    // The language's "number at": the length of the first number pattern's non-empty match at
    // the start of the text, else 0. Patterns that cannot begin with the text's first byte are
    // not run, and when the patterns can be joined into one alternation (the first alternative
    // that matches wins, as the first pattern does) a single match decides.
    // The common shapes of C's numbers are matched by hand (CNumberShape).
    int NumberAt(std::string_view text) const;
    // The same answer from the patterns alone.
    int NumberAtByPatterns(std::string_view text) const;

private:
    bool IsKeywordSlow(std::string_view word, uint32_t bits) const;

    const CLanguage& m_language;
    std::array<uint32_t, 256> m_classes{};
    WordClassTable m_words;
    // Per number pattern, the bytes a match can begin with.
    std::vector<std::bitset<256>> m_numberFirst;
    struct NumberMatcher;
    std::unique_ptr<NumberMatcher> m_numberMatcher; // none when the patterns are not joined
    bool m_hasTags = false;
    bool m_ignoreCase = false;
    bool m_everyWordIsKeyword = false;
    bool m_cNumbers = false; // the number patterns are C's
};

} // namespace korv
