// The colouring engine's single pass over one line: from the state the line starts in, it
// paints each byte with a colour item and works out the state the line ends in.
#pragma once

#include "syntax/ColourRun.h"
#include "syntax/LexState.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace korv {

class LexerTables;
class TagKindSource;

// Words are classified by at most this many characters; the rest of a longer word is lexed
// byte by byte.
inline constexpr int kMaxLexWord = 39;

// Lexes `text` starting in `start`. `tables` is the line's language (nullptr: none, every byte
// "Normal text" and an empty end state); `ctags` answers the kind of plain words when "colour
// ctags classes" is on (nullptr: off); `runs` (may be nullptr) is emptied and filled. `end` must
// not be `start`. Allocates nothing per byte; time is linear in the line's length.
void LexLine(std::string_view text, const LexState& start, const LexerTables* tables,
             const TagKindSource* ctags, ColourRunList* runs, LexState& end);

// The whole state of a pass over a line at one byte, kept so that the pass can go on from there
// later: a long line is lexed again from a pause near an edit, not from its start.
class LexPause {
public:
    LexPause();
    ~LexPause();
    LexPause(const LexPause&);
    LexPause& operator=(const LexPause&);

    bool IsSet() const { return m_pass != nullptr; }
    size_t Position() const;
    // Bytes of a token already classified that the pass paints next without looking at them.
    size_t SkipLeft() const;
    // Whether the two pauses (each at its own position) lex the same bytes alike from there on.
    bool SameState(const LexPause& other) const;
    // The same pause after the text before it grew by `delta` bytes.
    LexPause Shifted(ptrdiff_t delta) const;

    struct Pass; // the pass itself, in Lexer.cpp

private:
    friend class ResumableLexer;
    explicit LexPause(std::shared_ptr<const Pass> pass);
    std::shared_ptr<const Pass> m_pass;
};

// A pass over one line that can stop at a byte, hand out a pause there and go on: the same
// colours and end state as LexLine, in pieces.
class ResumableLexer {
public:
    // From the line's first byte in `start`.
    ResumableLexer(std::string_view text, const LexState& start, const LexerTables& tables,
                   const TagKindSource* ctags);
    // From a pause taken on a text whose bytes before the pause are those of `text`.
    ResumableLexer(std::string_view text, const LexPause& from);
    ~ResumableLexer();
    ResumableLexer(const ResumableLexer&) = delete;
    ResumableLexer& operator=(const ResumableLexer&) = delete;

    // Lexes on until a byte at or past `until` (a token or comment scanned whole may take the
    // pass a little further), appending the colours of the bytes passed to `runs` (may be
    // nullptr). Answers the position reached.
    size_t RunTo(size_t until, ColourRunList* runs);
    size_t Position() const;
    bool AtEnd() const;
    LexPause Pause() const;
    // The line's end state; only once the pass is at the end.
    void WriteEndState(LexState& end) const;

private:
    std::unique_ptr<LexPause::Pass> m_pass;
};

} // namespace korv
