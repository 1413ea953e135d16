// What decides how a line is shown besides its text: the marks for invisible characters, when
// they show, and whether found text is coloured. Taken from the preferences, held by each view.
#pragma once

#include <cstdint>

namespace korv {

class CPreferences;
struct PreferenceValues;

struct DisplayOptions {
    // The options of the default preferences (PreferenceValues holds the defaults).
    DisplayOptions();
    // A mark outside 1..255 keeps its default.
    static DisplayOptions FromPreferences(const CPreferences& prefs);

    uint8_t tabChar;
    uint8_t spaceChar;
    uint8_t returnChar;
    uint8_t lfChar;
    uint8_t crlfChar;
    uint8_t eofChar;
    uint8_t unprintableChar;
    bool alwaysDisplayTab;
    bool alwaysDisplaySpace;
    bool alwaysDisplayEOL;
    bool alwaysDisplayEOF;
    bool highlightFindText;

private:
    explicit DisplayOptions(const PreferenceValues& values);
};

// A byte that has no glyph of its own and shows as the unprintable mark: the control characters
// other than tab, and the five bytes that Windows-1252 leaves undefined.
bool IsUnprintable(uint8_t byte);

} // namespace korv
