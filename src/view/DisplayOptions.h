// What decides how a line is shown besides its text: the marks for invisible characters, when
// they show, and whether found text is coloured. Taken from the preferences, held by each view.
#pragma once

#include <cstdint>

namespace korv {

class CPreferences;

struct DisplayOptions {
    uint8_t tabChar = 187;
    uint8_t spaceChar = 183;
    uint8_t returnChar = 182;
    uint8_t lfChar = 182;
    uint8_t crlfChar = 182;
    uint8_t eofChar = 164;
    uint8_t unprintableChar = 191;
    bool alwaysDisplayTab = false;
    bool alwaysDisplaySpace = false;
    bool alwaysDisplayEOL = false;
    bool alwaysDisplayEOF = false;
    bool highlightFindText = true;

    // A mark outside 1..255 keeps its default.
    static DisplayOptions FromPreferences(const CPreferences& prefs);
};

// A byte that has no glyph of its own and shows as the unprintable mark: the control characters
// other than tab, and the five bytes that Windows-1252 leaves undefined.
bool IsUnprintable(uint8_t byte);

} // namespace korv
