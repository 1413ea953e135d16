// The optimised pass over a line (byte classes, word table, scans through comments and strings,
// joined number patterns) against a plain reading of the colouring rules that asks the language
// its questions byte by byte, over random lines built from each language's own pieces, from
// random start states, for every shipped definition and a few written to reach what they do not.
#include "syntax/ColourTestSupport.h"
#include "syntax/LexerState.h"
#include "syntax/TagKindSource.h"
#include "syntax/TextCase.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace korv {
namespace {

using colourtest::LanguageFromText;
using colourtest::RenderRuns;

// The rules, one byte at a time, in the order they are written; nothing is scanned ahead or
// remembered between lines but the LexState.
class ReferenceLexer {
public:
    // A differential test. ReferenceLexer reads one line a byte at a time by asking the CLanguage
    // each rule's question directly, and FirstDisagreement compares its colour runs and end
    // LexState with those from LexLine and its LexerTables. LineMaker builds random lines from the
    // language's own words, delimiters and special characters, and RandomStart picks start states
    // whose indexes are in range. Lines are chained: each begins from the reference's end state of
    // the line before unless a random start replaces it, and odd-numbered lines use SomeTags as
    // the ctags source. The first mismatch is returned with the escaped line, the start state and
    // both renderings.
    ReferenceLexer(const CLanguage& language, const TagKindSource* ctags)
        : m_lang(language), m_ctags(ctags) {}

    // The start state is read in priority order: a block comment over a string, and a string over
    // a regexp phase. The regexp context, the open character and the tag keyword carry over in
    // every case.
    void Lex(std::string_view line, const LexState& start, ColourRunList& runs, LexState& end) {
        m_line = line;
        runs.clear();
        m_state = kLexNormal;
        if (start.inBlockComment) {
            m_state = kLexBlockComment;
            m_commentIndex = start.commentIndex;
        } else if (start.inString) {
            m_state = kLexString;
            m_stringIndex = start.stringIndex;
        } else if (IsRegexpPhase(start.regexpPhase)) {
            m_state = start.regexpPhase;
        }
        m_context = start.regexpContext;
        m_openChar = start.regexpOpenChar;
        m_closeChar = MateOf(m_openChar);
        // The tag index is stored plus one so that 0 means none. For example, 2 with three tags
        // gives index 1, while 0 or 4 gives -1.
        m_tagIndex = start.tagIndexPlusOne > 0 && start.tagIndexPlusOne <= m_lang.TagCount()
                         ? start.tagIndexPlusOne - 1
                         : -1;
        m_tagKeyword = start.tagKeyword;
        // Skips, escapes and directive flags belong to one line only; they are never carried in
        // the LexState.
        m_skip = 0;
        m_stringCloseLeft = 0;
        m_commentBodyStart = 0;
        m_escaped = false;
        m_afterDirective = false;
        m_sawPreprocessor = false;

        // Every path through the loop appends exactly one byte of colour, so the runs always cover
        // the whole line.
        for (size_t p = 0; p < line.size(); ++p) {
            const char c = line[p];
            // The bytes left over from a token that is already classified take the current state's
            // colour, and no rule runs on them. For example, a five-byte keyword sets m_skip to 4.
            if (m_skip > 0) {
                --m_skip;
                AppendColour(runs, ColourOfLexerState(m_state), 1);
                continue;
            }
            // ClosingChecks has already set Normal, but the remaining close bytes are still
            // painted as string.
            if (m_stringCloseLeft > 0) { // the rest of a string's close
                --m_stringCloseLeft;
                AppendColour(runs, ColourOfLexerState(kLexString), 1);
                continue;
            }
            // A control byte, DEL or NUL ends a word or number state but not a comment, string,
            // regexp or tag. No rule runs on it, and it takes the colour of the state it leaves,
            // so \x01 inside a string stays string.
            if (!IsPrintable(c)) {
                if (OneOf(m_state, {kLexKeyword, kLexUser1, kLexUser2, kLexUser3, kLexFunction, kLexVariable,
                                    kLexNumber, kLexTagKeyword, kLexPreprocessorWord}))
                    m_state = kLexNormal;
                AppendColour(runs, ColourOfLexerState(m_state), 1);
                continue;
            }
            // A non-word byte ends the word-like and tag states before the rules run, so that same
            // byte is classified again from Normal.
            if (!m_lang.IsWordChar(c)) {
                if (OneOf(m_state, {kLexFunction, kLexVariable, kLexKeyword, kLexUser1, kLexUser2, kLexUser3,
                                    kLexCtagsClass, kLexTagKeyword, kLexTagAttribute, kLexTagDelimiter}))
                    m_state = kLexNormal;
                if (m_state == kLexPreprocessorWord) { // the directive's name ends here
                    m_state = kLexNormal;
                    // This flag lets rule 2 take the next non-blank token as a quoted name.
                    m_afterDirective = true;
                }
            }
            // A number's length was consumed through m_skip, so any byte that reaches here lies
            // past the number.
            if (m_state == kLexNumber)
                m_state = kLexNormal;
            ByState(p, c);
            // In a language without tags, punctuation still in Normal after the rules is painted
            // as operator. Operator is handled like Normal by ByState.
            if (!m_lang.HasTags() && m_state == kLexNormal && IsPunct(c))
                m_state = kLexOperator;
            int item = ColourOfLexerState(m_state);
            // Special characters inside a regexp body or replacement get their own colour unless
            // escaped; the state itself does not change.
            if ((m_state == kLexRegexpBody || m_state == kLexRegexpReplacement) &&
                m_lang.IsRegexpSpecial(c) && !m_escaped)
                item = ColourOfLexerState(kLexRegexpSpecial);
            AppendColour(runs, item, 1);
            // A tag error in a language without tags is painted on one byte only.
            if (!m_lang.HasTags() && m_state == kLexTagError)
                m_state = kLexNormal;
            // Closing runs after painting, so the byte that ends a string, comment or quote keeps
            // the construct's colour.
            ClosingChecks(p, c);
            // A byte counts as escaped only when the byte before was an unescaped escape
            // character. With '\\' as escape, in \\" the second backslash clears the flag, so the
            // quote closes the string.
            m_escaped =
                (m_state == kLexString || m_state == kLexRegexpBody || m_state == kLexRegexpReplacement) &&
                m_lang.EscapeChar() != 0 && c == m_lang.EscapeChar() && !m_escaped;
        }

        // A block comment always carries to the next line. A string carries only when the language
        // has no string escape or the line ends with it. For example, with '\\' a string still
        // open carries only if the line's last byte is '\\'.
        end = LexState{};
        if (m_state == kLexBlockComment) {
            end.inBlockComment = 1;
            end.commentIndex = static_cast<uint16_t>(m_commentIndex);
        }
        const char stringEscape = m_lang.StringEscape();
        if (m_state == kLexString && (stringEscape == 0 || (!line.empty() && line.back() == stringEscape))) {
            end.inString = 1;
            end.stringIndex = static_cast<uint16_t>(m_stringIndex);
        }
        end.regexpContext = static_cast<uint16_t>(m_context);
        end.regexpPhase = IsRegexpPhase(m_state) ? static_cast<uint16_t>(m_state) : 0;
        end.regexpOpenChar = m_openChar;
        end.tagIndexPlusOne = static_cast<uint16_t>(m_tagIndex + 1);
        end.tagKeyword = m_tagKeyword;
    }

private:
    // The four regexp states that may stay open from one line into the next.
    static bool IsRegexpPhase(int state) {
        return OneOf(state, {kLexRegexpBody, kLexRegexpReplacement, kLexRegexpOpen, kLexRegexpClose});
    }
    static bool OneOf(int state, std::initializer_list<int> states) {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    // A tab or a character that shows; bytes above 127 are text in some other code.
    static bool IsPrintable(char c) {
        const auto b = static_cast<unsigned char>(c);
        return c == '\t' || (b >= 0x20 && b != 0x7F);
    }
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    // ASCII punctuation, including '_'.
    static bool IsPunct(char c) {
        return std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").find(c) != std::string_view::npos;
    }

    // The line from p on, for the language's ...At matchers, which look at text ahead.
    std::string_view Rest(size_t p) const { return m_line.substr(p); }

    // The byte at p is always taken; word characters follow up to kMaxLexWord bytes in all. A
    // longer run is cut there, and its rest is read as a new word.
    std::string_view WordAt(size_t p) const {
        size_t length = 1;
        while (length < static_cast<size_t>(kMaxLexWord) && p + length < m_line.size() &&
               m_lang.IsWordChar(m_line[p + length]))
            ++length;
        return m_line.substr(p, length);
    }

    // Rules for states in the middle of a construct. Normal, operator and tag error run the full
    // token rules, and other states wait for the closing checks.
    void ByState(size_t p, char c) {
        switch (m_state) {
        case kLexNormal:
        case kLexOperator:
        case kLexTagError:
            TokenRules(p, c);
            break;
        case kLexPreprocessorChar:
            if (m_lang.IsWordStart(c))
                m_state = kLexPreprocessorWord;
            break;
        case kLexRegexpBody:
        case kLexRegexpReplacement:
            if (c == m_closeChar && !m_escaped)
                m_state = kLexRegexpClose;
            break;
        // The byte after the open delimiter either closes at once, which makes an empty body, or
        // begins the body.
        case kLexRegexpOpen:
            m_state = c == m_closeChar ? kLexRegexpClose : kLexRegexpBody;
            break;
        // Only context 2, a substitution, goes on after the pattern's close. For s/a/b/, the
        // second '/' is RegexpClose and 'b' starts the replacement. For s{a}{b}, the '{' after '}'
        // keeps RegexpClose and 'b' starts the replacement. In either form the next close ends it,
        // and with context 0 the byte after returns to Normal.
        case kLexRegexpClose:
            if (m_context != 2) {
                m_state = kLexNormal;
            } else if (m_openChar == m_closeChar) {
                if (c != m_closeChar)
                    m_state = kLexRegexpReplacement;
                m_context = 0;
            } else if (c == m_closeChar && !m_escaped) {
                m_context = 0;
            } else if (c != m_openChar) {
                m_state = kLexRegexpReplacement;
                m_context = 0;
            }
            break;
        // The byte after a tag's open names the tag. A keyword becomes the tag keyword that later
        // attributes are checked against; a normal word is plain; a non-word keyword starting here
        // is tag keyword; anything else is a tag error.
        case kLexTagDelimiter:
            if (m_tagIndex < 0) {
                m_state = kLexNormal;
            } else if (!m_lang.IsWordStart(c)) {
                m_state = kLexTagError;
            } else {
                std::string_view word = WordAt(p);
                if (m_lang.IsKeyword(word)) {
                    m_state = kLexTagKeyword;
                    m_skip = word.size() - 1;
                    m_tagKeyword = std::string(word);
                } else if (m_lang.IsNormalWord(word)) {
                    m_state = kLexNormal;
                    m_skip = word.size() - 1;
                } else if (m_lang.NonWordKeywordAt(Rest(p)) > 0) {
                    m_state = kLexTagKeyword;
                } else {
                    m_state = kLexTagError;
                    m_skip = word.size() - 1;
                }
            }
            break;
        default:
            break;
        }
    }

    void TokenRules(size_t p, char c) {
        // Set only if some rule opens a string at this byte; it is used at the end to paint the
        // whole open.
        int stringOpened = -1; // the pair opened by the first rule inside a tag
        // 1. The preprocessor character; inside a tag its close, its words and its strings.
        if (m_tagIndex < 0) {
            if (m_lang.IsPreprocessorChar(c)) {
                m_state = kLexPreprocessorChar;
                m_sawPreprocessor = true;
            }
        } else {
            // Inside a tag the close is tried first, then attribute words checked against the
            // keyword that opened this tag, then strings. In the Markup definition, href after
            // "<a" is an attribute.
            const size_t closeLength = static_cast<size_t>(m_lang.TagCloseLength(m_tagIndex));
            if (closeLength > 0 && m_lang.TagCloseAt(Rest(p), m_tagIndex)) {
                // The whole close is a delimiter, and no further rule applies to it.
                m_state = kLexTagDelimiter;
                m_tagIndex = -1;
                m_skip = closeLength - 1;
                return;
            } else if (m_lang.IsWordStart(c)) {
                std::string_view word = WordAt(p);
                if (m_lang.IsKeywordAttribute(m_tagKeyword, word)) {
                    m_state = kLexTagAttribute;
                    m_skip = word.size() - 1;
                } else if (m_lang.IsNormalWord(word)) {
                    m_state = kLexNormal;
                    m_skip = word.size() - 1;
                } else if (m_lang.NonWordUser1At(Rest(p)) > 0) {
                    m_state = kLexTagKeyword;
                }
            } else if ((stringOpened = m_lang.StringOpenAt(Rest(p))) >= 0) {
                m_state = kLexString;
                m_stringIndex = stringOpened;
                // Marked as escaped so that ClosingChecks cannot read an open that equals its
                // close, such as '"', as the close; the update after painting clears the flag
                // again.
                m_escaped = true;
            }
        }
        // 2. The quoted name, only as the first token after a directive (a comment may come
        // between them).
        const bool afterDirective = m_afterDirective;
        if (m_afterDirective && !IsBlank(c)) {
            m_afterDirective = false;
            if (m_lang.IsPrepQuoteOpen(c)) {
                m_state = kLexPreprocessorQuote;
                m_escaped = true;
                return;
            }
        }
        int index = -1;
        // Context 1 follows a regexp keyword and 2 a substitution keyword; either lets any regexp
        // delimiter open. Context 3 follows an expect-regexp character or word and needs a regexp
        // start character. Context 1 is used up at once, while 2 is kept for the replacement.
        if (((m_context == 1 || m_context == 2) && m_lang.IsRegexpDelimiter(c)) ||
            (m_context == 3 && m_lang.IsRegexpStart(c))) {
            // 3. A regular expression.
            m_state = kLexRegexpOpen;
            m_openChar = c;
            m_closeChar = MateOf(c);
            if (m_context == 1)
                m_context = 0;
        } else if ((index = m_lang.BlockCommentOpenAt(Rest(p))) >= 0) {
            // 4. A block comment; its close may begin only after the whole open.
            const size_t openLength = static_cast<size_t>(m_lang.BlockCommentOpenLength(index));
            m_state = kLexBlockComment;
            m_commentIndex = index;
            m_skip = openLength > 0 ? openLength - 1 : 0;
            m_commentBodyStart = p + openLength;
            m_context = 0;
            m_afterDirective = afterDirective;
        } else if (m_context != 1 && m_context != 2 &&
                   ((p == 0 && m_lang.LineCommentAt(Rest(p), true)) ||
                    m_lang.LineCommentAt(Rest(p), false))) {
            // 5. A line comment.
            m_state = kLexLineComment;
            m_context = 0;
        } else if (!m_lang.HasTags()) {
            // 6. Numbers, strings and words.
            if (!m_lang.IsWordStart(c)) {
                // Each non-blank, non-word byte decides whether a regexp may follow: 3 after an
                // expect-regexp character, otherwise 0. Blanks leave the context as it is.
                if (!IsBlank(c))
                    m_context = m_lang.IsExpectRegexpChar(c) ? 3 : 0;
                int length = m_lang.NumberAt(Rest(p));
                if (length > 0) {
                    m_state = kLexNumber;
                    m_skip = static_cast<size_t>(length - 1);
                } else if ((stringOpened = m_lang.StringOpenAt(Rest(p))) >= 0) {
                    m_state = kLexString;
                    m_stringIndex = stringOpened;
                    m_context = 0;
                    m_escaped = true;
                }
            } else {
                Word(p, c);
            }
        } else if (m_tagIndex < 0 && (index = m_lang.TagOpenAt(Rest(p))) >= 0) {
            // 7. A tag.
            m_state = kLexTagDelimiter;
            m_tagIndex = index;
            m_skip = static_cast<size_t>(std::max(m_lang.TagOpenLength(index) - 1, 0));
        }
        // A string's whole open is string.
        if (stringOpened >= 0 && m_state == kLexString)
            m_skip = m_lang.Strings()[static_cast<size_t>(stringOpened)].open.size() - 1;
    }

    // The order is keyword, ctags class, user lists and normal words, non-word entries that start
    // here, a name on a preprocessor line, then function or variable. A one-byte word that is
    // neither ASCII letter nor digit, such as '$', stays Normal.
    void Word(size_t p, char c) {
        std::string_view word = WordAt(p);
        const size_t rest = word.size() - 1;
        // In the Odd definition "If" sets context 3; a regexp or substitution keyword then changes
        // it to 1 or 2.
        m_context = m_lang.IsExpectRegexpWord(word) ? 3 : 0;
        int length = 0;
        if (m_lang.IsKeyword(word)) {
            m_state = kLexKeyword;
            m_skip = rest;
            // "m" in the Odd definition sets 1 and "s" sets 2; a later match overrides an earlier
            // one.
            if (m_lang.IsRegexpKeyword(word))
                m_context = 1;
            if (m_lang.IsRegSubKeyword(word))
                m_context = 2;
        } else if (m_ctags && m_ctags->KindOfWord(word) == TagWordKind::Class) {
            m_state = kLexCtagsClass;
            m_skip = rest;
        } else if (m_lang.IsUser1(word) || m_lang.IsUser2(word) || m_lang.IsUser3(word) ||
                   m_lang.IsNormalWord(word)) {
            m_state = m_lang.IsUser1(word)   ? kLexUser1
                      : m_lang.IsUser2(word) ? kLexUser2
                      : m_lang.IsUser3(word) ? kLexUser3
                                             : kLexNormal;
            m_skip = rest;
        } else if ((length = m_lang.NonWordKeywordAt(Rest(p))) > 0) {
            m_state = kLexKeyword;
            m_skip = static_cast<size_t>(length - 1);
        } else if ((length = m_lang.NonWordUser1At(Rest(p))) > 0) {
            m_state = kLexUser1;
            m_skip = static_cast<size_t>(length - 1);
        } else if ((length = m_lang.NonWordUser2At(Rest(p))) > 0) {
            m_state = kLexUser2;
            m_skip = static_cast<size_t>(length - 1);
        } else if ((length = m_lang.NonWordUser3At(Rest(p))) > 0) {
            m_state = kLexUser3;
            m_skip = static_cast<size_t>(length - 1);
        } else if (m_sawPreprocessor) {
            // On a preprocessor line a plain name is one token, however long.
            size_t end = p + 1;
            while (end < m_line.size() && m_lang.IsWordChar(m_line[end]))
                ++end;
            m_state = kLexNormal;
            m_skip = end - p - 1;
        } else {
            // A name is a function when the next non-blank byte is the function character, as in
            // "f (x)" with '('.
            size_t next = p + word.size();
            while (next < m_line.size() && IsBlank(m_line[next]))
                ++next;
            if (next < m_line.size() && m_lang.IsFunctionChar(m_line[next])) {
                m_state = kLexFunction;
                m_skip = rest;
            } else if (word.size() > 1 || IsAsciiLetter(c) || IsAsciiDigit(c)) {
                m_state = kLexVariable;
                m_skip = rest;
            }
        }
    }

    void ClosingChecks(size_t p, char c) {
        if (m_state == kLexString) {
            if (!m_escaped && m_lang.StringCloseAt(Rest(p), m_stringIndex)) {
                m_state = kLexNormal;
                m_stringCloseLeft = m_lang.Strings()[static_cast<size_t>(m_stringIndex)].close.size() - 1;
            }
        } else if (m_state == kLexBlockComment) {
            const size_t closeLength = static_cast<size_t>(m_lang.BlockCommentCloseLength(m_commentIndex));
            if (m_skip == 0 && closeLength > 0 && p + 1 >= closeLength &&
                p + 1 - closeLength >= m_commentBodyStart &&
                m_lang.BlockCommentCloseAt(Rest(p + 1 - closeLength), m_commentIndex))
                m_state = kLexNormal;
        } else if (m_state == kLexPreprocessorQuote) {
            if (!m_escaped && m_lang.IsPrepQuoteClose(c))
                m_state = kLexNormal;
        }
    }

    const CLanguage& m_lang;
    const TagKindSource* m_ctags;
    std::string_view m_line;
    int m_state = kLexNormal;
    int m_commentIndex = 0;
    int m_stringIndex = 0;
    // 0 means no regexp expected; 1 follows a regexp keyword, 2 a substitution keyword, and 3 a
    // place where a regexp may start.
    int m_context = 0;
    char m_openChar = 0;
    char m_closeChar = 0;
    int m_tagIndex = -1;
    std::string m_tagKeyword;
    // The bytes of the current token still to be painted without rules.
    size_t m_skip = 0;
    size_t m_stringCloseLeft = 0;
    // The first byte at which the open block comment's close may begin.
    size_t m_commentBodyStart = 0;
    bool m_escaped = false;
    bool m_afterDirective = false;
    // Set once a preprocessor character is seen on this line; a plain name after it is then one
    // token of any length.
    bool m_sawPreprocessor = false;
};

// Knows a few words as classes and a few as something else.
class SomeTags : public TagKindSource {
public:
    // A word is sorted by its last byte modulo 5: 0 is Class, 1 is Other, and anything else is
    // Unknown. "x" (120) is a class.
    TagWordKind KindOfWord(std::string_view word) const override {
        if (word.empty())
            return TagWordKind::Unknown;
        switch (static_cast<unsigned char>(word.back()) % 5) {
        case 0:
            return TagWordKind::Class;
        case 1:
            return TagWordKind::Other;
        default:
            return TagWordKind::Unknown;
        }
    }
};

// Random lines made of the language's own pieces (its words, delimiters and special
// characters) mixed with plain words, long words, numbers, punctuation and hostile bytes.
class LineMaker {
public:
    // Each keyword and its attribute list, every word list, both halves of each delimiter pair,
    // and each special character as one byte become pieces.
    LineMaker(const CLanguage& language, uint32_t seed) : m_random(seed) {
        auto addAll = [this](const auto& container) {
            for (const auto& entry : container)
                m_pieces.push_back(std::string(entry));
        };
        for (const auto& entry : language.Keywords()) {
            m_pieces.push_back(entry.first);
            if (entry.second)
                addAll(*entry.second);
        }
        addAll(language.User1());
        addAll(language.User2());
        addAll(language.User3());
        addAll(language.NormalWords());
        addAll(language.RegexpKeywords());
        addAll(language.RegSubKeywords());
        addAll(language.ExpectRegexpWords());
        addAll(language.NonWordKeywords());
        addAll(language.NonWordUser1());
        addAll(language.NonWordUser2());
        addAll(language.NonWordUser3());
        addAll(language.LineComments());
        addAll(language.Column0Comments());
        for (const auto* pairs : {&language.BlockComments(), &language.Strings(), &language.Tags()})
            for (const DelimiterPair& pair : *pairs) {
                m_pieces.push_back(pair.open);
                m_pieces.push_back(pair.close);
            }
        std::string chars = language.StartWordChars() + language.InWordChars() + language.RegexpDelimiters() +
                            language.RegexpSpecials() + language.ExpectRegexpChars();
        for (char c : {language.PreprocessorChar(), language.PrepQuoteOpen(), language.PrepQuoteClose(),
                       language.FunctionChar(), language.StringEscape(), language.EscapeChar()})
            if (c != 0)
                chars += c;
        for (char c : chars)
            m_pieces.push_back(std::string(1, c));
        // Keywords are painted when their words are taken apart wrongly: glue some to names.
        const size_t listed = m_pieces.size();
        for (size_t i = 0; i < listed && i < 40; ++i)
            m_pieces.push_back("u" + m_pieces[i]);
        for (const char* piece :
             {"0", "42", "0x1F", "1.5e3", ".5", "7L", "a", "x1", "_y", "uint", "MY_HEADER_H", "(",    ")",
              "{", "}",  "[",    "]",     "<",  ">",  "=", "/",  "\\", "\"",   "'",           "#",    "$",
              "@", "-",  "*",    ";",     ",",  ".",  "?", "!",  "`",  "\x01", "\x7f",        "\xe9", "\xff"})
            m_pieces.push_back(piece);
        // A NUL byte, plus a word longer than kMaxLexWord that ends in "int", to reach the cut in
        // WordAt.
        m_pieces.push_back(std::string(1, '\0'));
        m_pieces.push_back(std::string(kMaxLexWord + 3, 'w') + "int");
    }

    // A line of fewer than `pieces` pieces.
    std::string Line(uint32_t pieces = 14) {
        std::string line;
        // From 0 to pieces - 1 pieces. Before each one there is nothing half the time, one space a
        // quarter of the time, and otherwise a tab (one time in three) or two spaces.
        const int count = static_cast<int>(m_random() % pieces);
        for (int i = 0; i < count; ++i) {
            switch (m_random() % 4) {
            case 0:
                line += ' ';
                break;
            case 1:
                line += (m_random() % 3 == 0) ? "\t" : "  ";
                break;
            default:
                break;
            }
            line += m_pieces[m_random() % m_pieces.size()];
        }
        return line;
    }

    // Uses the same generator as Line, so one seed fixes both the lines and the start states.
    uint32_t Next() { return m_random(); }

private:
    std::mt19937 m_random;
    std::vector<std::string> m_pieces;
};

std::string Show(const LexState& s) {
    std::ostringstream out;
    // Characters are printed as numbers so that control bytes stay readable.
    out << "{comment " << int(s.inBlockComment) << "/" << s.commentIndex << ", string " << int(s.inString)
        << "/" << s.stringIndex << ", context " << s.regexpContext << ", phase " << s.regexpPhase << ", open "
        << int(static_cast<unsigned char>(s.regexpOpenChar)) << ", tag " << s.tagIndexPlusOne << " '"
        << s.tagKeyword << "'}";
    return out.str();
}

std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Control and non-ASCII bytes become \xNN; for example, byte 0xe9 becomes "\xe9".
        if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// A start state the language can reach or nearly: any of the carried constructs, with indexes
// in range.
LexState RandomStart(const CLanguage& language, LineMaker& maker) {
    LexState start;
    // Picks 0, 4 and 5 leave no construct open, so half the starts carry none. The regexp context
    // and the tag are chosen apart from the pick.
    const uint32_t pick = maker.Next() % 6;
    if (pick == 1 && language.BlockCommentCount() > 0) {
        start.inBlockComment = 1;
        start.commentIndex = static_cast<uint16_t>(maker.Next() % language.BlockCommentCount());
    } else if (pick == 2 && language.StringPairCount() > 0) {
        start.inString = 1;
        start.stringIndex = static_cast<uint16_t>(maker.Next() % language.StringPairCount());
    } else if (pick == 3 && !language.RegexpDelimiters().empty()) {
        const int phases[] = {kLexRegexpBody, kLexRegexpReplacement, kLexRegexpOpen, kLexRegexpClose};
        start.regexpPhase = static_cast<uint16_t>(phases[maker.Next() % 4]);
        start.regexpOpenChar = language.RegexpDelimiters()[maker.Next() % language.RegexpDelimiters().size()];
    }
    if (!language.RegexpDelimiters().empty() && maker.Next() % 2 == 0)
        start.regexpContext = static_cast<uint16_t>(maker.Next() % 4);
    if (language.HasTags() && maker.Next() % 2 == 0) {
        start.tagIndexPlusOne = static_cast<uint16_t>(1 + maker.Next() % language.TagCount());
        std::vector<std::string> names;
        for (const auto& entry : language.Keywords())
            names.push_back(entry.first);
        if (!names.empty())
            start.tagKeyword = names[maker.Next() % names.size()];
    }
    return start;
}

// Lexes `lines` random lines of the language both ways, each from a random start state or from
// the end state of the line before, with and without ctags classes; answers the first
// disagreement, or "".
std::string FirstDisagreement(const CLanguage& language, const LexerTables& tables, uint32_t seed, int lines,
                              uint32_t pieces = 14) {
    // Both lexers get the same line, start and ctags, and both the runs and the end state must be
    // equal.
    SomeTags tags;
    LineMaker maker(language, seed);
    LexState start;
    ColourRunList fast, plain;
    LexState fastEnd, plainEnd;
    for (int i = 0; i < lines; ++i) {
        if (maker.Next() % 3 == 0)
            start = RandomStart(language, maker);
        const std::string line = maker.Line(pieces);
        const TagKindSource* ctags = (i % 2) ? &tags : nullptr;
        LexLine(line, start, &tables, ctags, &fast, fastEnd);
        ReferenceLexer(language, ctags).Lex(line, start, plain, plainEnd);
        if (fast != plain || !(fastEnd == plainEnd))
            return "[" + language.Name() + "] line \"" + Escaped(line) + "\" from " + Show(start) +
                   (ctags ? " with ctags" : "") + "\n  optimised: " + Escaped(RenderRuns(line, fast)) + " " +
                   Show(fastEnd) + "\n  reference: " + Escaped(RenderRuns(line, plain)) + " " +
                   Show(plainEnd);
        // The next line starts where the reference ended, as consecutive lines of a file would.
        start = plainEnd;
    }
    return "";
}

TEST(LexerDifferential, AgreesWithThePlainReadingOnEveryShippedLanguage) {
    const auto& languages = colourtest::ShippedLanguages().All();
    // Each language gets its own seed, so its lines differ from the others' and repeat from run to
    // run.
    ASSERT_GE(languages.size(), 20u);
    uint32_t seed = 1;
    for (const auto& language : languages) {
        LexerTables tables(*language);
        EXPECT_EQ(FirstDisagreement(*language, tables, seed++, 4000), "");
    }
}

// Lines of up to two hundred pieces have more colour runs than the pass keeps in hand before it
// hands them to the list together.
TEST(LexerDifferential, AgreesWithThePlainReadingOnLinesOfManyRuns) {
    // 300 lines of up to 199 pieces per language.
    uint32_t seed = 50;
    for (const auto& language : colourtest::ShippedLanguages().All()) {
        LexerTables tables(*language);
        EXPECT_EQ(FirstDisagreement(*language, tables, seed++, 300, 200), "");
    }
}

// Definitions that reach what the shipped ones do not: case-blind comments and a close that
// ends in a letter, bracket-pair substitutions, a string escape that differs from the escape,
// words of one character that is no letter, tags with attributes and non-word entries.
TEST(LexerDifferential, AgreesWithThePlainReadingOnUnusualDefinitions) {
    // Odd sets ignorecase and has a comment close that ends in a letter, a '{' regexp delimiter,
    // one-letter regexp and substitution keywords, and a string escape that differs from the
    // escape. Markup has several tags with attributes and non-word entries. The third definition
    // has a tag and regexps but no keywords.
    const char* const definitions[] = {
        "[Odd]\nignorecase\nkeyword Begin END s m If\nregexpkeyword m\nregsubkeyword s\n"
        "regexp {/( .*+\nexpectregexp ( =~ If\ncomment REM\ncomment0 *\ncomment Begin enD\ncomment {{ }\n"
        "string ' ' ~\nstring <<< >>\nescape \\\nstartword $%\ninword $-\nfunction (\nuser1 -> $x\n"
        "user2 ::\nuser3 ==\nnormal self\npreprocessor .\nprepquote [ ]\nnumber [0-9]+\nnumber #[a-f]*\n",
        "[Markup]\ntag <? ?>\ntag < />\ntag < >\ntag </ >\ncomment <!-- -->\nstring \" \"\nstring ' '\n"
        "inword -:\nkeyword a{href target} p{id class} br\nuser1 =>\nnormal left\nkeyword &lt\n",
        "[Markup without keywords]\nignorecase\ntag < >\ncomment <!-- -->\nstring \" \" \\\nescape \\\n"
        "normal xmlns\nregexp /\nexpectregexp =\n",
    };
    uint32_t seed = 100;
    for (const char* definition : definitions) {
        // Builds the language and its tables from the text alone, with no file.
        LanguageFromText language(definition);
        EXPECT_EQ(FirstDisagreement(language.Language(), language.Tables(), seed++, 20000), "");
    }
}

} // namespace
} // namespace korv
