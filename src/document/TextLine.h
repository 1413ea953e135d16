// One line of a document as the buffer stores it. The record is 16 bytes and lives by value in
// the buffer's line array, so that a file of millions of lines costs little beyond its text.
#pragma once

#include <cstdint>

namespace korv {

struct TextLine {
    // The line's bytes without terminator, any byte allowed (NUL included): never terminated,
    // always read with `length`. Either the line's own allocation (`ownsText`) or a slice of
    // the buffer's arena, where loaded lines are packed; nullptr for an empty line.
    char* text = nullptr;
    uint32_t length = 0;
    // Index into the buffer's table of distinct end states; 0 is the empty state. Many lines
    // end in the same state, so the state itself is not stored per line.
    uint32_t endState : 24 = 0;
    uint32_t kind : 3 = 0;
    uint32_t bookmarked : 1 = 0;
    // Set when an edit changed or created the line since the flags were last cleared.
    uint32_t changed : 1 = 0;
    uint32_t ownsText : 1 = 0;
};

static_assert(sizeof(TextLine) == 16, "the line record must stay small");

} // namespace korv
