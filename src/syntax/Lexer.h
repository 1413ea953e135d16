// The colouring engine's single pass over one line: from the state the line starts in, it
// paints each byte with a colour item and works out the state the line ends in.
#pragma once

#include "syntax/ColourRun.h"
#include "syntax/LexState.h"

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

} // namespace korv
