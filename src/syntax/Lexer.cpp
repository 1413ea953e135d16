#include "syntax/Lexer.h"

#include "syntax/CLanguage.h"
#include "syntax/LexerState.h"
#include "syntax/LexerTables.h"
#include "syntax/TagKindSource.h"
#include "syntax/TextCase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace korv {

namespace {

using T = LexerTables;

// The colour of each state, looked up once per byte.
struct StateColours {
    int item[32];
    constexpr StateColours() : item() {
        for (int state = 0; state < 32; ++state)
            item[state] = ColourOfLexerState(state);
    }
};
constexpr StateColours kStateColours;

// The state after a byte that cannot continue a word: the word states end.
struct AfterWordStates {
    int state[32];
    constexpr AfterWordStates() : state() {
        for (int s = 0; s < 32; ++s) {
            switch (s) {
            case kLexFunction:
            case kLexVariable:
            case kLexKeyword:
            case kLexUser1:
            case kLexUser2:
            case kLexUser3:
            case kLexCtagsClass:
            case kLexTagKeyword:
            case kLexTagAttribute:
            case kLexTagDelimiter:
            case kLexPreprocessorWord:
                state[s] = kLexNormal;
                break;
            default:
                state[s] = s;
            }
        }
    }
};
constexpr AfterWordStates kAfterWord;

constexpr int kRegexpSpecialItem = static_cast<int>(ColourId::RegexpSpecial);
constexpr int kCommentItem = static_cast<int>(ColourId::Comment);

bool IsRegexpPhase(int state) {
    return state == kLexRegexpBody || state == kLexRegexpReplacement || state == kLexRegexpOpen ||
           state == kLexRegexpClose;
}

// Collects paint into the current run. Finished runs wait in a small buffer and go to the list
// together when it fills and at Flush: handing a run over is then a store, not a vector's push
// with its checks, at every change of colour. Painting is inlined into the pass: it happens for
// every token.
class Painter {
public:
    // A list that already holds runs (a pass resumed) may see its last run go on.
    explicit Painter(ColourRunList* runs) : m_runs(runs), m_mayJoin(runs && !runs->empty()) {}
    // Only the runs waiting are copied: the rest of the buffer has never been written.
    Painter(const Painter& other)
        : m_runs(other.m_runs), m_item(other.m_item), m_mayJoin(other.m_mayJoin), m_count(other.m_count),
          m_length(other.m_length) {
        std::copy_n(other.m_buffer, m_count, m_buffer);
    }
    Painter& operator=(const Painter& other) {
        m_runs = other.m_runs;
        m_item = other.m_item;
        m_mayJoin = other.m_mayJoin;
        m_count = other.m_count;
        m_length = other.m_length;
        std::copy_n(other.m_buffer, m_count, m_buffer);
        return *this;
    }

    [[gnu::always_inline]] void Paint(int item, size_t count) {
        if (item == m_item) {
            m_length += count;
            return;
        }
        if (m_length > 0)
            Hand();
        m_item = item;
        m_length = count;
    }
    // Every byte painted so far is in the list.
    void Flush() {
        if (m_length > 0)
            Hand();
        m_length = 0;
        Spill();
    }

private:
    static constexpr uint32_t kBuffered = 32;
    // A run waiting in the buffer: a ColourRun's layout, left uninitialised until written.
    struct Pending {
        int32_t length;
        int32_t item;
    };
    static_assert(sizeof(Pending) == sizeof(ColourRun) && offsetof(ColourRun, length) == 0 &&
                  offsetof(ColourRun, item) == offsetof(Pending, item) &&
                  std::is_trivially_copyable_v<ColourRun>);

    [[gnu::always_inline]] void Hand() {
        if (m_count == kBuffered)
            Spill();
        m_buffer[m_count++] = Pending{static_cast<int32_t>(m_length), m_item};
    }
    [[gnu::noinline]] void Spill() {
        const Pending* from = m_buffer;
        const Pending* const end = m_buffer + m_count;
        m_count = 0;
        if (!m_runs || from == end)
            return;
        ColourRunList& runs = *m_runs;
        if (m_mayJoin) {
            // After a pause, the run goes on. Only the first run handed can join the list's
            // last: each later one follows a run of another colour.
            m_mayJoin = false;
            if (runs.back().item == from->item)
                runs.back().length += (from++)->length;
        }
        const size_t at = runs.size();
        const size_t count = static_cast<size_t>(end - from);
        runs.resize(at + count);
        std::memcpy(static_cast<void*>(runs.data() + at), from, count * sizeof(Pending));
    }

    ColourRunList* m_runs;
    int m_item = -1;
    bool m_mayJoin;
    uint32_t m_count = 0;
    size_t m_length = 0;
    Pending m_buffer[kBuffered];
};

class LinePass {
public:
    LinePass(std::string_view text, const LexState& start, const LexerTables& tables,
             const TagKindSource* ctags, ColourRunList* runs)
        : m_s(text.data()), m_n(text.size()), m_t(tables), m_lang(tables.Language()), m_ctags(ctags),
          m_painter(runs) {
        if (start.inBlockComment) {
            m_state = kLexBlockComment;
            m_commentIndex = start.commentIndex;
        } else if (start.inString) {
            m_state = kLexString;
            m_stringIndex = start.stringIndex;
        } else {
            m_state =
                IsRegexpPhase(start.regexpPhase) ? static_cast<int>(start.regexpPhase) : int{kLexNormal};
        }
        m_context = start.regexpContext;
        m_openChar = start.regexpOpenChar;
        m_closeChar = MateOf(m_openChar);
        if (start.tagIndexPlusOne > 0 && start.tagIndexPlusOne <= m_lang.TagCount())
            m_tagIndex = start.tagIndexPlusOne - 1;
        m_tagKeywordLength = std::min<size_t>(start.tagKeyword.size(), kMaxLexWord);
        if (m_tagKeywordLength > 0)
            std::memcpy(m_tagKeyword, start.tagKeyword.data(), m_tagKeywordLength);
        m_escapeChar = m_lang.EscapeChar();
    }

    void Run() {
        RunTo(m_n);
        m_painter.Flush();
    }

    // Lexes on from where the pass stands until the loop reaches `until` (or the line's end);
    // the pass may stop a little past `until`, at the end of a token or comment scanned whole.
    //
    // The loop decides once per token what the token is. The state it changes at every token
    // (the state, the bytes left of a token, the escape flag, the run being painted) is kept in
    // locals for the whole call and written back once: the runs written on the way may, for all
    // the compiler knows, overwrite the pass's members, which would then be read again at every
    // byte. Blanks, punctuation that begins nothing and words (which, in a language without
    // tags, need none of the token rules) are handled here in tight loops; every other byte
    // takes one general step of the members' own.
    void RunTo(size_t until) {
        const size_t n = m_n;
        const size_t stop = std::min(n, until);
        const char* const s = m_s;
        const uint32_t* const classes = m_t.Classes();
        Painter& painter = m_painter;
        int state = m_state;
        size_t skip = m_skip;
        bool escaped = m_escaped;
        size_t p = m_p;
        while (p < stop) {
            if (skip > 0) {
                // The rest of a token already classified: no further lookups.
                const size_t count = std::min(skip, n - p);
                painter.Paint(kStateColours.item[state], count);
                skip -= count;
                p += count;
                continue;
            }
            // Inside a comment or a string nothing but its close changes the state: scan to it.
            if (state == kLexBlockComment || state == kLexString) {
                m_state = state;
                m_escaped = escaped;
                const bool comment = state == kLexBlockComment;
                const size_t last = comment ? ScanBlockComment(p) : ScanString(p);
                painter.Paint(comment ? kCommentItem : kStateColours.item[kLexString], last + 1 - p);
                state = m_state;
                escaped = m_escaped;
                p = last + 1;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(s[p]);
            const uint32_t cls = classes[c];
            if (!(cls & T::kPrintable)) {
                state = AfterControlCharacter(state);
                painter.Paint(kStateColours.item[state], 1);
                ++p;
                continue;
            }
            if ((cls & T::kPlainWordStart) && (state == kLexNormal || state == kLexOperator)) {
                // A word and nothing else can begin here: the token rules come down to the word's
                // own, and the word is painted whole in this step when the pass goes past it.
                m_afterDirective = false;
                const WordResult word = WordToken(p, static_cast<char>(c), state);
                state = word.state;
                skip = word.skip;
                if (state == kLexNormal && (cls & T::kPunct))
                    state = kLexOperator;
                size_t count = 1;
                if (skip > 0 && p + 1 < until) {
                    count += skip;
                    skip = 0;
                }
                painter.Paint(kStateColours.item[state], count);
                escaped = false;
                p += count;
                continue;
            }
            if (!(cls & T::kWordChar)) {
                // The word states end. The byte after a directive's name is lexed as any other
                // ("#include<x.h>", "#if(X)", "#include\"x.h\"").
                if (state == kLexPreprocessorWord)
                    m_afterDirective = true;
                state = kAfterWord.state[state];
            }
            if (state == kLexNumber)
                state = kLexNormal;
            if (state == kLexNormal || state == kLexOperator) {
                if (cls & T::kInertPunct) {
                    // What the token rules make of such a byte, for it and the run of them after it.
                    size_t end = p + 1;
                    while (end < stop && (classes[static_cast<unsigned char>(s[end])] & T::kInertPunct))
                        ++end;
                    state = kLexOperator;
                    m_afterDirective = false;
                    m_context = 0;
                    escaped = false;
                    painter.Paint(kStateColours.item[kLexOperator], end - p);
                    p = end;
                    continue;
                }
                if ((cls & (T::kSpace | T::kNumberFirst)) == T::kSpace && m_tagIndex < 0) {
                    // A blank begins nothing (definitions are split at blanks, so no open, close,
                    // delimiter or word holds one); only a number pattern could match at it. The
                    // blanks after it find the state as this one leaves it: they are painted at once.
                    size_t end = p + 1;
                    while (end < stop &&
                           (classes[static_cast<unsigned char>(s[end])] &
                            (T::kSpace | T::kNumberFirst | T::kPrintable)) == (T::kSpace | T::kPrintable))
                        ++end;
                    painter.Paint(kStateColours.item[state], end - p);
                    escaped = false;
                    p = end;
                    continue;
                }
                if (cls & T::kPlainNumberStart) {
                    // What the token rules make of such a byte: a number, or else the byte alone.
                    m_afterDirective = false;
                    m_context = (cls & T::kExpectRegexpChar) ? 3 : 0;
                    const int length = m_t.NumberAt(std::string_view(s + p, n - p));
                    if (length > 0) {
                        state = kLexNumber;
                        skip = static_cast<size_t>(length - 1);
                    } else if (state == kLexNormal && (cls & T::kPunct)) {
                        state = kLexOperator;
                    }
                    painter.Paint(kStateColours.item[state], 1);
                    escaped = false;
                    ++p;
                    continue;
                }
            }
            m_state = state;
            m_skip = skip;
            m_escaped = escaped;
            const int item = Step(p, static_cast<char>(c), cls);
            state = m_state;
            skip = m_skip;
            escaped = m_escaped;
            painter.Paint(item, 1);
            if (state == kLexLineComment) {
                // Nothing ends a line comment but the line.
                painter.Paint(kCommentItem, n - p - 1);
                p = n;
                break;
            }
            ++p;
        }
        m_p = std::min(p, n);
        m_state = state;
        m_skip = skip;
        m_escaped = escaped;
    }

    // ---- Pausing and resuming (long lines) ----------------------------------------------------
    size_t Position() const { return m_p; }
    size_t SkipLeft() const { return m_skip; }
    bool AtEnd() const { return m_p >= m_n; }
    // Paint goes to `runs` from here on (what was painted so far is handed over first).
    void PaintInto(ColourRunList* runs) {
        m_painter.Flush();
        m_painter = Painter(runs);
    }
    // The same pass on another text: the bytes before the position are the same.
    void Rebase(std::string_view text) {
        m_s = text.data();
        m_n = text.size();
        m_painter = Painter(nullptr);
    }
    // The text moved by `delta` bytes before the pass's position.
    void Shift(ptrdiff_t delta) {
        m_p = static_cast<size_t>(static_cast<ptrdiff_t>(m_p) + delta);
        m_commentBodyStart = static_cast<size_t>(static_cast<ptrdiff_t>(m_commentBodyStart) + delta);
    }
    // Whether the two passes, each at its own position, lex the same text alike from there on.
    // Every field of the pass's state counts; where a comment's body began matters only within
    // kCommentLookBack bytes behind the position (no close is that long).
    bool SameState(const LinePass& o) const {
        const auto bodyBack = [](const LinePass& pass) {
            const ptrdiff_t back =
                static_cast<ptrdiff_t>(pass.m_p) - static_cast<ptrdiff_t>(pass.m_commentBodyStart);
            return pass.m_state == kLexBlockComment ? std::min<ptrdiff_t>(back, kCommentLookBack) : 0;
        };
        return m_state == o.m_state && m_commentIndex == o.m_commentIndex &&
               m_stringIndex == o.m_stringIndex && m_context == o.m_context && m_openChar == o.m_openChar &&
               m_closeChar == o.m_closeChar && m_tagIndex == o.m_tagIndex &&
               m_tagKeywordLength == o.m_tagKeywordLength &&
               std::memcmp(m_tagKeyword, o.m_tagKeyword, m_tagKeywordLength) == 0 &&
               m_escapeChar == o.m_escapeChar && m_skip == o.m_skip && m_escaped == o.m_escaped &&
               m_afterDirective == o.m_afterDirective && m_sawPreprocessor == o.m_sawPreprocessor &&
               bodyBack(*this) == bodyBack(o);
    }
    static constexpr ptrdiff_t kCommentLookBack = 4096;

    void WriteEndState(LexState& end) const {
        end.inBlockComment = m_state == kLexBlockComment ? 1 : 0;
        end.commentIndex = m_state == kLexBlockComment ? static_cast<uint16_t>(m_commentIndex) : 0;
        char stringEscape = m_lang.StringEscape();
        bool continues =
            m_state == kLexString && (stringEscape == 0 || (m_n > 0 && m_s[m_n - 1] == stringEscape));
        end.inString = continues ? 1 : 0;
        end.stringIndex = continues ? static_cast<uint16_t>(m_stringIndex) : 0;
        end.regexpContext = static_cast<uint16_t>(m_context);
        end.regexpPhase = IsRegexpPhase(m_state) ? static_cast<uint16_t>(m_state) : 0;
        end.regexpOpenChar = m_openChar;
        end.tagIndexPlusOne = m_tagIndex >= 0 ? static_cast<uint16_t>(m_tagIndex + 1) : 0;
        if (m_tagKeywordLength == 0)
            end.tagKeyword.clear();
        else
            end.tagKeyword.assign(m_tagKeyword, m_tagKeywordLength);
    }

private:
    std::string_view Rest(size_t p) const { return std::string_view(m_s + p, m_n - p); }

    // A word starting at p: word characters, at most kMaxLexWord of them.
    std::string_view WordAt(size_t p) const {
        size_t limit = std::min<size_t>(m_n - p, kMaxLexWord);
        size_t length = 1;
        while (length < limit && (m_t.ClassOf(static_cast<unsigned char>(m_s[p + length])) & T::kWordChar))
            ++length;
        return std::string_view(m_s + p, length);
    }

    // The state after a control character, which ends a word or number and nothing else.
    static int AfterControlCharacter(int state) {
        switch (state) {
        case kLexKeyword:
        case kLexUser1:
        case kLexUser2:
        case kLexUser3:
        case kLexFunction:
        case kLexVariable:
        case kLexNumber:
        case kLexTagKeyword:
        case kLexPreprocessorWord:
            return kLexNormal;
        default:
            return state;
        }
    }

    // One byte that the pass's tight loops do not handle, on the members: the token rules or
    // the state's own, then the checks for what the byte closes. Answers the byte's colour.
    [[gnu::noinline]] int Step(size_t p, char c, uint32_t cls) {
        Transition(p, c, cls);
        if (!m_t.HasTags() && m_state == kLexNormal && (cls & T::kPunct))
            m_state = kLexOperator;
        int item = kStateColours.item[m_state];
        if ((m_state == kLexRegexpBody || m_state == kLexRegexpReplacement) && (cls & T::kRegexpSpecial) &&
            !m_escaped)
            item = kRegexpSpecialItem;
        if (m_state == kLexLineComment)
            return item;
        if (!m_t.HasTags() && m_state == kLexTagError)
            m_state = kLexNormal;
        ClosingChecks(p, c);
        m_escaped =
            (m_state == kLexString || m_state == kLexRegexpBody || m_state == kLexRegexpReplacement) &&
            m_escapeChar != 0 && c == m_escapeChar && !m_escaped;
        return item;
    }

    void Transition(size_t p, char c, uint32_t cls) {
        switch (m_state) {
        case kLexNormal:
        case kLexOperator:
        case kLexTagError:
            TokenRules(p, c, cls);
            break;
        case kLexPreprocessorChar:
            if (cls & T::kWordStart)
                m_state = kLexPreprocessorWord;
            break;
        case kLexRegexpBody:
        case kLexRegexpReplacement:
            if (c == m_closeChar && !m_escaped)
                m_state = kLexRegexpClose;
            break;
        case kLexRegexpOpen:
            m_state = c == m_closeChar ? kLexRegexpClose : kLexRegexpBody;
            break;
        case kLexRegexpClose:
            RegexpClose(c);
            break;
        case kLexTagDelimiter:
            TagName(p, cls);
            break;
        default:
            break;
        }
    }

    // After a closing delimiter: the replacement part of a substitution, or the end.
    void RegexpClose(char c) {
        if (m_context != 2) {
            m_state = kLexNormal;
            return;
        }
        if (m_openChar == m_closeChar) {
            if (c != m_closeChar)
                m_state = kLexRegexpReplacement; // else an empty replacement
            m_context = 0;
        } else if (c == m_closeChar && !m_escaped) {
            m_context = 0;
        } else if (c != m_openChar) {
            m_state = kLexRegexpReplacement;
            m_context = 0;
        }
    }

    // The name after a tag's opening delimiter.
    void TagName(size_t p, uint32_t cls) {
        if (m_tagIndex < 0) {
            m_state = kLexNormal;
            return;
        }
        if (!(cls & T::kWordStart)) {
            m_state = kLexTagError;
            return;
        }
        std::string_view word = WordAt(p);
        uint32_t bits = m_t.WordBits(word);
        if (m_t.IsKeyword(word, bits)) {
            m_state = kLexTagKeyword;
            m_skip = word.size() - 1;
            m_tagKeywordLength = word.size();
            std::memcpy(m_tagKeyword, word.data(), word.size());
        } else if (bits & WordClassTable::kNormal) {
            m_state = kLexNormal;
            m_skip = word.size() - 1;
        } else if ((cls & T::kNonWordKeywordFirst) && m_lang.NonWordKeywordAt(Rest(p)) > 0) {
            m_state = kLexTagKeyword;
        } else {
            m_state = kLexTagError;
            m_skip = word.size() - 1;
        }
    }

    void TokenRules(size_t p, char c, uint32_t cls) {
        // 1. The preprocessor character; inside a tag its close, attributes and strings.
        if (m_tagIndex < 0) {
            if (m_lang.IsPreprocessorChar(c)) {
                m_state = kLexPreprocessorChar;
                m_sawPreprocessor = true;
            }
        } else {
            size_t closeLength = static_cast<size_t>(m_lang.TagCloseLength(m_tagIndex));
            if (closeLength > 0 && m_lang.TagCloseAt(Rest(p), m_tagIndex)) {
                // The whole close is a delimiter ("?>" as well as "<?"), and nothing else.
                m_state = kLexTagDelimiter;
                m_tagIndex = -1;
                m_skip = closeLength - 1;
                return;
            } else if (cls & T::kWordStart) {
                std::string_view word = WordAt(p);
                if (m_lang.IsKeywordAttribute(std::string_view(m_tagKeyword, m_tagKeywordLength), word)) {
                    m_state = kLexTagAttribute;
                    m_skip = word.size() - 1;
                } else if (m_t.WordBits(word) & WordClassTable::kNormal) {
                    m_state = kLexNormal;
                    m_skip = word.size() - 1;
                } else if ((cls & T::kNonWordUser1First) && m_lang.NonWordUser1At(Rest(p)) > 0) {
                    m_state = kLexTagKeyword;
                }
            } else if (cls & T::kStringOpenFirst) {
                int index = m_lang.StringOpenAt(Rest(p));
                if (index >= 0)
                    OpenString(index);
            }
        }
        // 2. The quoted name after a directive ("#include <stdio.h>"). Only the first token
        // after the directive can be one: in "#if A < B" the "<" compares. A comment between
        // the two keeps the chance.
        const bool afterDirective = m_afterDirective;
        if (m_afterDirective && !(cls & T::kSpace)) {
            m_afterDirective = false;
            if (m_lang.IsPrepQuoteOpen(c)) {
                m_state = kLexPreprocessorQuote;
                m_escaped = true;
                m_skip = 0; // not the open of a string found above
                return;
            }
        }
        // 3. A regular expression after its keyword, or where one is expected.
        if (((m_context == 1 || m_context == 2) && (cls & T::kRegexpDelimiter)) ||
            (m_context == 3 && m_lang.IsRegexpStart(c))) {
            m_state = kLexRegexpOpen;
            m_skip = 0;
            m_openChar = c;
            m_closeChar = MateOf(c);
            if (m_context == 1)
                m_context = 0;
            return;
        }
        // 4. A block comment.
        if (cls & T::kBlockOpenFirst) {
            int index = m_lang.BlockCommentOpenAt(Rest(p));
            if (index >= 0) {
                size_t openLength = static_cast<size_t>(m_lang.BlockCommentOpenLength(index));
                m_state = kLexBlockComment;
                m_commentIndex = index;
                // The close may begin only after the whole open: "/*/" stays open, "/**/"
                // closes, and so does an empty "{}".
                m_skip = openLength > 0 ? openLength - 1 : 0;
                m_commentBodyStart = p + openLength;
                m_context = 0;
                m_afterDirective = afterDirective;
                return;
            }
        }
        // 5. A line comment (none between a regexp keyword and its expression).
        if (m_context != 1 && m_context != 2) {
            bool found = p == 0 && (cls & T::kColumn0CommentFirst) && m_lang.LineCommentAt(Rest(p), true);
            if (!found && (cls & T::kLineCommentFirst))
                found = m_lang.LineCommentAt(Rest(p), false);
            if (found) {
                m_state = kLexLineComment;
                m_skip = 0;
                m_context = 0;
                return;
            }
        }
        if (!m_t.HasTags()) {
            // 6. Numbers, strings and words.
            if (!(cls & T::kWordStart)) {
                NonWordToken(p, cls);
            } else {
                const WordResult word = WordToken(p, c, m_state);
                m_state = word.state;
                m_skip = word.skip;
            }
            return;
        }
        // 7. A tag.
        if (m_tagIndex < 0 && (cls & T::kTagOpenFirst)) {
            int index = m_lang.TagOpenAt(Rest(p));
            if (index >= 0) {
                m_state = kLexTagDelimiter;
                m_tagIndex = index;
                int openLength = m_lang.TagOpenLength(index);
                m_skip = openLength > 0 ? static_cast<size_t>(openLength - 1) : 0;
            }
        }
    }

    void NonWordToken(size_t p, uint32_t cls) {
        if (!(cls & T::kSpace))
            m_context = (cls & T::kExpectRegexpChar) ? 3 : 0;
        if (cls & T::kNumberFirst) {
            int length = m_t.NumberAt(Rest(p));
            if (length > 0) {
                m_state = kLexNumber;
                m_skip = static_cast<size_t>(length - 1);
                return;
            }
        }
        if (cls & T::kStringOpenFirst) {
            int index = m_lang.StringOpenAt(Rest(p));
            if (index >= 0) {
                OpenString(index);
                m_context = 0;
            }
        }
    }

    // A string's whole open is string: its close may begin only after it (C#'s @"x", Python's
    // """x"""). The escape is set so that the open's first byte cannot close it.
    void OpenString(int index) {
        m_state = kLexString;
        m_stringIndex = index;
        m_escaped = true;
        const size_t openLength = m_lang.Strings()[static_cast<size_t>(index)].open.size();
        m_skip = openLength > 0 ? openLength - 1 : 0;
    }

    // What a word starting at p makes of the pass: its state and the bytes of it left to paint
    // in that state. A single byte that is no letter or digit and in no list leaves the state
    // as it is (`state`, the state before it). Sets the regular expression context.
    struct WordResult {
        int state;
        size_t skip;
    };
    [[gnu::always_inline]] WordResult WordToken(size_t p, char c, int state) {
        // The word: word characters, at most kMaxLexWord of them.
        const char* const s = m_s;
        const uint32_t* const classes = m_t.Classes();
        const size_t limit = std::min<size_t>(m_n - p, kMaxLexWord);
        size_t length = 1;
        while (length < limit && (classes[static_cast<unsigned char>(s[p + length])] & T::kWordChar))
            ++length;
        const std::string_view word(s + p, length);
        const size_t rest = length - 1;
        const uint32_t bits = m_t.WordBits(word);
        m_context = (bits & WordClassTable::kExpectRegexp) ? 3 : 0;
        if (m_t.IsKeyword(word, bits)) {
            if (bits & WordClassTable::kRegexpKeyword)
                m_context = 1;
            if (bits & WordClassTable::kRegSubKeyword)
                m_context = 2;
            return {kLexKeyword, rest};
        }
        // A word the tags database knows as something other than a class is coloured by the
        // rules below, as a whole word (stopping here would re-lex its tail as another word).
        if (m_ctags && m_ctags->KindOfWord(word) == TagWordKind::Class)
            return {kLexCtagsClass, rest};
        if (bits & (WordClassTable::kUser1 | WordClassTable::kUser2 | WordClassTable::kUser3 |
                    WordClassTable::kNormal)) {
            return {(bits & WordClassTable::kUser1)   ? kLexUser1
                    : (bits & WordClassTable::kUser2) ? kLexUser2
                    : (bits & WordClassTable::kUser3) ? kLexUser3
                                                      : kLexNormal,
                    rest};
        }
        const uint32_t cls = classes[static_cast<unsigned char>(c)];
        if (cls & (T::kNonWordKeywordFirst | T::kNonWordUser1First | T::kNonWordUser2First |
                   T::kNonWordUser3First)) {
            std::string_view text = Rest(p);
            int found = 0;
            int foundState = state;
            if ((found = m_lang.NonWordKeywordAt(text)) > 0)
                foundState = kLexKeyword;
            else if ((found = m_lang.NonWordUser1At(text)) > 0)
                foundState = kLexUser1;
            else if ((found = m_lang.NonWordUser2At(text)) > 0)
                foundState = kLexUser2;
            else if ((found = m_lang.NonWordUser3At(text)) > 0)
                foundState = kLexUser3;
            if (found > 0)
                return {foundState, static_cast<size_t>(found - 1)};
        }
        if (m_sawPreprocessor) {
            // A plain name on a preprocessor line is one token, however long: its tail is not
            // lexed again as words of its own ("uint", "MY_HEADER_H").
            size_t end = p + length;
            while (end < m_n && (classes[static_cast<unsigned char>(s[end])] & T::kWordChar))
                ++end;
            return {kLexNormal, end - p - 1};
        }
        size_t next = p + length;
        while (next < m_n && (s[next] == ' ' || s[next] == '\t'))
            ++next;
        if (next < m_n && m_lang.IsFunctionChar(s[next]))
            return {kLexFunction, rest};
        if (length > 1 || IsAsciiLetter(c) || IsAsciiDigit(c))
            return {kLexVariable, rest};
        return {state, 0};
    }

    // From p (no bytes to skip) to the byte that ends the comment, or to the end of the line:
    // every byte is comment, and the close must lie wholly after the open. Answers the last byte
    // consumed.
    [[gnu::noinline]] size_t ScanBlockComment(size_t p) {
        const std::string& close = m_lang.BlockCommentClose(m_commentIndex);
        const size_t length = close.size();
        const char last = length > 0 ? close[length - 1] : 0;
        // A close that ends in a control character can never be seen: control characters are
        // painted without any closing check.
        if (length == 0 || !(m_t.ClassOf(static_cast<unsigned char>(last)) & T::kPrintable))
            return m_n - 1;
        const bool anyCase = m_lang.IgnoreCase() && IsAsciiLetter(last);
        for (size_t q = p; q < m_n; ++q) {
            if (anyCase) {
                if (AsciiLower(m_s[q]) != last)
                    continue;
            } else {
                const void* hit = std::memchr(m_s + q, last, m_n - q);
                if (!hit)
                    break;
                q = static_cast<size_t>(static_cast<const char*>(hit) - m_s);
            }
            if (q + 1 >= length && q + 1 - length >= m_commentBodyStart &&
                m_lang.BlockCommentCloseAt(Rest(q + 1 - length), m_commentIndex)) {
                m_state = kLexNormal;
                m_escaped = false;
                return q;
            }
        }
        m_escaped = false;
        return m_n - 1;
    }

    // The same for a string: it ends at an unescaped close; the escape character escapes the
    // byte after it; control characters neither close nor escape.
    [[gnu::noinline]] size_t ScanString(size_t p) {
        const std::vector<DelimiterPair>& pairs = m_lang.Strings();
        const std::string* close = m_stringIndex >= 0 && static_cast<size_t>(m_stringIndex) < pairs.size()
                                       ? &pairs[m_stringIndex].close
                                       : nullptr;
        const char first = close && !close->empty() ? (*close)[0] : 0;
        const char escape = m_escapeChar;
        const uint32_t* const classes = m_t.Classes();
        bool escaped = m_escaped;
        for (size_t q = p; q < m_n; ++q) {
            const char c = m_s[q];
            if (!(classes[static_cast<unsigned char>(c)] & T::kPrintable))
                continue;
            if (!escaped && first != 0 && c == first && m_lang.StringCloseAt(Rest(q), m_stringIndex)) {
                // The whole close is string ("]]" and "]==]" of Lua's long strings).
                m_state = kLexNormal;
                m_escaped = false;
                return q + close->size() - 1;
            }
            escaped = escape != 0 && c == escape && !escaped;
        }
        m_escaped = escaped;
        return m_n - 1;
    }

    void ClosingChecks(size_t p, char c) {
        switch (m_state) {
        // A string is never closed here: it opens with the escape set, and the bytes after
        // its open are scanned by ScanString.
        case kLexBlockComment: {
            if (m_skip != 0)
                break;
            size_t closeLength = static_cast<size_t>(m_lang.BlockCommentCloseLength(m_commentIndex));
            if (closeLength == 0 || p + 1 < closeLength)
                break;
            size_t from = p + 1 - closeLength;
            if (from >= m_commentBodyStart && m_lang.BlockCommentCloseAt(Rest(from), m_commentIndex))
                m_state = kLexNormal;
            break;
        }
        case kLexPreprocessorQuote:
            if (!m_escaped && m_lang.IsPrepQuoteClose(c))
                m_state = kLexNormal;
            break;
        default:
            break;
        }
    }

    const char* m_s;
    size_t m_n;
    const LexerTables& m_t;
    const CLanguage& m_lang;
    const TagKindSource* m_ctags;
    Painter m_painter;

    int m_state = kLexNormal;
    int m_commentIndex = 0;
    int m_stringIndex = 0;
    int m_context = 0;
    char m_openChar = 0;
    char m_closeChar = 0;
    int m_tagIndex = -1;
    char m_tagKeyword[kMaxLexWord + 1]; // the first m_tagKeywordLength bytes count
    size_t m_tagKeywordLength = 0;
    char m_escapeChar = 0;
    size_t m_skip = 0;
    size_t m_commentBodyStart = 0; // a comment carried in from the line above may close at once
    bool m_escaped = false;
    bool m_afterDirective = false;
    bool m_sawPreprocessor = false;
    size_t m_p = 0; // where the pass stands
};

// SameState must compare every field of the pass's state, and Shift move every position in it:
// a field added to the pass changes its size, and this line asks for both to be looked at. (The
// painter is no part of the state: a pause is taken with its runs all handed over.)
static_assert(sizeof(void*) != 8 || sizeof(LinePass) - sizeof(Painter) == 152,
              "a new field of LinePass: compare it in SameState, move it in Shift, then set the size here");

} // namespace

// ---- Pausing and resuming ---------------------------------------------------------------------

struct LexPause::Pass : LinePass {
    using LinePass::LinePass;
    explicit Pass(const LinePass& pass) : LinePass(pass) {}
};

LexPause::LexPause() = default;
LexPause::LexPause(std::shared_ptr<const Pass> pass) : m_pass(std::move(pass)) {}
LexPause::~LexPause() = default;
LexPause::LexPause(const LexPause&) = default;
LexPause& LexPause::operator=(const LexPause&) = default;

size_t LexPause::Position() const {
    return m_pass ? m_pass->Position() : 0;
}

size_t LexPause::SkipLeft() const {
    return m_pass ? m_pass->SkipLeft() : 0;
}

bool LexPause::SameState(const LexPause& other) const {
    return m_pass && other.m_pass && m_pass->SameState(*other.m_pass);
}

LexPause LexPause::Shifted(ptrdiff_t delta) const {
    if (!m_pass)
        return {};
    auto pass = std::make_shared<Pass>(static_cast<const LinePass&>(*m_pass));
    pass->Shift(delta);
    return LexPause(std::move(pass));
}

ResumableLexer::ResumableLexer(std::string_view text, const LexState& start, const LexerTables& tables,
                               const TagKindSource* ctags)
    : m_pass(std::make_unique<LexPause::Pass>(text, start, tables, ctags, nullptr)) {}

ResumableLexer::ResumableLexer(std::string_view text, const LexPause& from)
    : m_pass(std::make_unique<LexPause::Pass>(static_cast<const LinePass&>(*from.m_pass))) {
    m_pass->Rebase(text);
}

ResumableLexer::~ResumableLexer() = default;

size_t ResumableLexer::RunTo(size_t until, ColourRunList* runs) {
    m_pass->PaintInto(runs);
    m_pass->RunTo(until);
    m_pass->PaintInto(nullptr);
    return m_pass->Position();
}

size_t ResumableLexer::Position() const {
    return m_pass->Position();
}

bool ResumableLexer::AtEnd() const {
    return m_pass->AtEnd();
}

LexPause ResumableLexer::Pause() const {
    return LexPause(std::make_shared<LexPause::Pass>(static_cast<const LinePass&>(*m_pass)));
}

void ResumableLexer::WriteEndState(LexState& end) const {
    m_pass->WriteEndState(end);
}

void LexLine(std::string_view text, const LexState& start, const LexerTables* tables,
             const TagKindSource* ctags, ColourRunList* runs, LexState& end) {
    if (runs)
        runs->clear();
    if (!tables) {
        if (runs && !text.empty())
            AppendColour(*runs, static_cast<int>(ColourId::NormalText), static_cast<int32_t>(text.size()));
        end = LexState{};
        return;
    }
    LinePass pass(text, start, *tables, ctags, runs);
    pass.Run();
    pass.WriteEndState(end);
}

} // namespace korv
