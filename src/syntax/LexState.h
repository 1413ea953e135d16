// The colouring state carried from the end of one line to the start of the next: what is still
// open there (a block comment, a string, a regular expression, a markup tag).
#pragma once

#include <cstdint>
#include <string>

namespace korv {

struct LexState {
    uint8_t inBlockComment = 0;
    uint8_t inString = 0;
    uint16_t regexpContext = 0;
    uint16_t regexpPhase = 0;
    char regexpOpenChar = 0;
    uint16_t commentIndex = 0;
    uint16_t stringIndex = 0;
    uint16_t tagIndexPlusOne = 0;
    std::string tagKeyword;

    // Re-colouring after an edit stops at the first line whose end state comes out unchanged,
    // so equality is exact, field by field.
    bool operator==(const LexState& other) const = default;

    bool IsEmpty() const {
        return inBlockComment == 0 && inString == 0 && regexpContext == 0 && regexpPhase == 0 &&
               regexpOpenChar == 0 && commentIndex == 0 && stringIndex == 0 && tagIndexPlusOne == 0 &&
               tagKeyword.empty();
    }
};

} // namespace korv
