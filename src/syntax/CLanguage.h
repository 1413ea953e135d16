// One language definition read from the syntax files: what belongs to the language (file
// extensions, keywords, comments, strings, numbers, regular-expression literals, tags, matching
// pairs) and the character- and word-level questions the colouring engine asks of it.
#pragma once

#include "syntax/DelimiterPair.h"
#include "syntax/MatchRule.h"
#include "syntax/RegexPattern.h"
#include "syntax/WordSet.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class CSyntaxReader;
class MenuFile;

class CLanguage {
public:
    explicit CLanguage(std::string name);

    // ---- What the definition holds -------------------------------------------------------
    const std::string& Name() const { return m_name; }
    const std::vector<std::string>& Extensions() const { return m_extensions; }
    // The keywords; an entry maps to its attribute set, or to nullptr when it has none.
    const WordMap<std::unique_ptr<WordSet>>& Keywords() const { return m_keywords; }
    const WordSet& User1() const { return m_user1; }
    const WordSet& User2() const { return m_user2; }
    const WordSet& User3() const { return m_user3; }
    const WordSet& RegexpKeywords() const { return m_regexpKeywords; }
    const WordSet& RegSubKeywords() const { return m_regSubKeywords; }
    const WordSet& ExpectRegexpWords() const { return m_expectRegexpWords; }
    const WordSet& NormalWords() const { return m_normalWords; }
    // Entries of the keyword and user lists that are not words (operators such as "->"),
    // longest first, so that the longest prefix wins.
    const std::vector<std::string>& NonWordKeywords() const { return m_nonWordKeywords; }
    const std::vector<std::string>& NonWordUser1() const { return m_nonWordUser1; }
    const std::vector<std::string>& NonWordUser2() const { return m_nonWordUser2; }
    const std::vector<std::string>& NonWordUser3() const { return m_nonWordUser3; }
    const std::vector<std::string>& LineComments() const { return m_lineComments; }
    const std::vector<std::string>& Column0Comments() const { return m_column0Comments; }
    const std::vector<DelimiterPair>& BlockComments() const { return m_blockComments; }
    const std::vector<DelimiterPair>& Strings() const { return m_strings; }
    const std::vector<DelimiterPair>& Tags() const { return m_tags; }
    char PreprocessorChar() const { return m_preprocessorChar; }
    char PrepQuoteOpen() const { return m_prepQuoteOpen; }
    char PrepQuoteClose() const { return m_prepQuoteClose; }
    char FunctionChar() const { return m_functionChar; }
    const std::string& StartWordChars() const { return m_startWordChars; }
    const std::string& InWordChars() const { return m_inWordChars; }
    const std::string& RegexpDelimiters() const { return m_regexpDelimiters; }
    const std::string& RegexpSpecials() const { return m_regexpSpecials; }
    const std::string& ExpectRegexpChars() const { return m_expectRegexpChars; }
    bool IgnoreCase() const { return m_ignoreCase != 0; }
    const std::vector<MatchRule>& MatchRules() const { return m_matchRules; }
    const std::vector<RegexPattern>& NumberPatterns() const { return m_numberPatterns; }
    // The menu file named by the language's "menu" line ("" when none), and what was read from
    // it (nullptr when it could not be read or has no entries; the collection owns it). The menu
    // itself is built by the application layer from this.
    const std::string& MenuFileName() const { return m_menuFileName; }
    const MenuFile* MenuDefinition() const { return m_menuDefinition; }
    bool HasMenu() const { return m_menuDefinition != nullptr; }

    // ---- Queries of the colouring engine ---------------------------------------------------
    // `text` is always the line from the current position to its end. A prefix match needs a
    // non-empty stored text that the text begins with.
    bool IsWordStart(char c) const;
    bool IsWordChar(char c) const;
    // True for any word when the language has tags but no keywords (markup: every tag name).
    bool IsKeyword(std::string_view word) const;
    // True when there are no keywords at all; else only for an attribute of that keyword.
    bool IsKeywordAttribute(std::string_view keyword, std::string_view word) const;
    bool IsUser1(std::string_view word) const { return m_user1.find(word) != m_user1.end(); }
    bool IsUser2(std::string_view word) const { return m_user2.find(word) != m_user2.end(); }
    bool IsUser3(std::string_view word) const { return m_user3.find(word) != m_user3.end(); }
    bool IsRegexpKeyword(std::string_view word) const;
    bool IsRegSubKeyword(std::string_view word) const;
    bool IsExpectRegexpWord(std::string_view word) const;
    bool IsNormalWord(std::string_view word) const;
    // Length of the first non-word entry that begins the text, or 0.
    int NonWordKeywordAt(std::string_view text) const { return NonWordAt(m_nonWordKeywords, text); }
    int NonWordUser1At(std::string_view text) const { return NonWordAt(m_nonWordUser1, text); }
    int NonWordUser2At(std::string_view text) const { return NonWordAt(m_nonWordUser2, text); }
    int NonWordUser3At(std::string_view text) const { return NonWordAt(m_nonWordUser3, text); }
    // At column 0 only the column-0 starters are tried, elsewhere only the others.
    bool LineCommentAt(std::string_view text, bool atColumn0) const;
    // Index of the first block comment whose open begins the text, or -1.
    int BlockCommentOpenAt(std::string_view text) const;
    bool BlockCommentCloseAt(std::string_view text, int index) const;
    int BlockCommentCount() const { return static_cast<int>(m_blockComments.size()); }
    const std::string& BlockCommentOpen(int index) const;
    const std::string& BlockCommentClose(int index) const;
    int BlockCommentOpenLength(int index) const { return Length(BlockCommentOpen(index)); }
    int BlockCommentCloseLength(int index) const { return Length(BlockCommentClose(index)); }
    // Index of the first string pair whose open begins the text (case-sensitive), or -1.
    int StringOpenAt(std::string_view text) const;
    bool StringCloseAt(std::string_view text, int index) const;
    int StringPairCount() const { return static_cast<int>(m_strings.size()); }
    int TagOpenAt(std::string_view text) const;
    bool TagCloseAt(std::string_view text, int index) const;
    bool HasTags() const { return !m_tags.empty(); }
    int TagCount() const { return static_cast<int>(m_tags.size()); }
    int TagOpenLength(int index) const;
    int TagCloseLength(int index) const;
    // A character that is not set (0) never matches, not even a NUL byte of the text.
    bool IsPreprocessorChar(char c) const { return c != 0 && c == m_preprocessorChar; }
    bool IsPrepQuoteOpen(char c) const { return c != 0 && c == m_prepQuoteOpen; }
    bool IsPrepQuoteClose(char c) const { return c != 0 && c == m_prepQuoteClose; }
    bool IsFunctionChar(char c) const { return c != 0 && c == m_functionChar; }
    bool IsRegexpStart(char c) const { return !m_regexpDelimiters.empty() && c == m_regexpDelimiters[0]; }
    bool IsRegexpDelimiter(char c) const { return m_regexpDelimiters.find(c) != std::string::npos; }
    bool IsRegexpSpecial(char c) const { return m_regexpSpecials.find(c) != std::string::npos; }
    bool IsExpectRegexpChar(char c) const { return m_expectRegexpChars.find(c) != std::string::npos; }
    char StringEscape() const { return m_stringEscape; }
    char EscapeChar() const { return m_escapeChar; }
    // Length of the number that begins the text: the whole match of the first number pattern
    // that matches there. 0 when none does (an empty match is not a number).
    int NumberAt(std::string_view text) const;
    // Appends the match rules that apply at the text (the text at the cursor) to `result`.
    // When `result` was empty, `backwards` tells in which direction the mate lies. Answers
    // whether any rule was appended.
    bool FindMatches(std::string_view text, std::vector<MatchRule>& result, bool& backwards) const;

    // Is the text a word of this language (first character a word start, the others word
    // characters)?
    bool IsWord(std::string_view text) const;

    // The word lists of a definition. Their lines are kept as read and parsed when the language
    // is first used (Settle): a session uses few of the languages, and the word lists are most of
    // the reading's work.
    enum class WordList : unsigned char {
        Keywords,
        User1,
        User2,
        User3,
        RegexpKeywords,
        RegSubKeywords,
        ExpectRegexp,
        Normal,
    };
    // The list a syntax-file key ("keyword", "user1", ...; any case) names; false for other keys.
    static bool WordListOfKey(std::string_view key, WordList& list);
    // Keeps a word-list line (the text after its key) for Settle().
    void AddWordLine(WordList list, std::string_view rest);

    // Makes the definition ready for the colouring engine once all files are read: parses the
    // word lines kept so far, lowers case for "ignorecase", sorts the delimiter pairs longest
    // first, moves non-words out of the word sets, derives the expect-regexp characters. The
    // collection settles a language when it hands it out; running it again changes nothing.
    void Settle();
    bool IsSettled() const { return m_settled; }

private:
    friend class CSyntaxReader;
    friend class CLanguages; // forgets the menu file when menus are released

    static int Length(const std::string& text) { return static_cast<int>(text.size()); }
    static int NonWordAt(const std::vector<std::string>& list, std::string_view text);
    // Prefix match, case-insensitive when the language ignores case (the stored text is
    // already lower case then).
    bool CommentPrefixAt(const std::string& stored, std::string_view text) const;

    std::string m_name;
    std::vector<std::string> m_extensions;
    WordMap<std::unique_ptr<WordSet>> m_keywords;
    WordSet m_user1, m_user2, m_user3;
    WordSet m_regexpKeywords, m_regSubKeywords, m_expectRegexpWords, m_normalWords;
    std::vector<std::string> m_nonWordKeywords, m_nonWordUser1, m_nonWordUser2, m_nonWordUser3;
    std::vector<std::string> m_lineComments;
    std::vector<std::string> m_column0Comments;
    std::vector<DelimiterPair> m_blockComments;
    char m_preprocessorChar = 0;
    char m_prepQuoteOpen = 0;
    char m_prepQuoteClose = 0;
    char m_functionChar = 0;
    std::vector<DelimiterPair> m_strings;
    std::string m_startWordChars;
    std::string m_inWordChars;
    std::string m_regexpDelimiters;
    std::string m_regexpSpecials;
    std::string m_expectRegexpChars;
    unsigned char m_ignoreCase = 0;
    std::vector<DelimiterPair> m_tags;
    std::vector<MatchRule> m_matchRules;
    char m_stringEscape = 0;
    char m_escapeChar = 0;
    std::vector<RegexPattern> m_numberPatterns;
    std::string m_menuFileName;
    const MenuFile* m_menuDefinition = nullptr;
    struct WordLine {
        WordList list;
        std::string text;
    };
    std::vector<WordLine> m_wordLines; // not parsed yet
    bool m_settled = false;

    void ParseWordLine(WordList list, std::string_view text);
    void ParseKeywordLine(std::string_view text);
    void PostProcess();
};

// The name shown for a document's language: "(none)" when it has none.
inline std::string LanguageDisplayName(const CLanguage* language) {
    return language ? language->Name() : std::string("(none)");
}

} // namespace korv
