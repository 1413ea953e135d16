// What the colouring engine asks the tags database when "colour ctags classes" is on: the kind
// of a plain word. Until a database answers, no word is known.
#pragma once

#include <string_view>

namespace korv {

enum class TagWordKind {
    Unknown, // the database does not know the word
    Class,   // painted "ctags Class"
    Other,   // known, of another kind: coloured as if the database had not been asked
};

class TagKindSource {
public:
    virtual ~TagKindSource() = default;
    // Called for each plain word of a line being painted (at most 39 bytes); must not block.
    virtual TagWordKind KindOfWord(std::string_view word) const = 0;
};

} // namespace korv
