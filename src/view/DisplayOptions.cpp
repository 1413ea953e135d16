/*
 * Builds DisplayOptions from preference values and sorts out bytes that have no glyph of their
 * own. Each invisible-character mark outside 1..255 is replaced by the default preferences' mark
 * for the same field.
 */
#include "view/DisplayOptions.h"

#include "settings/Preferences.h"

namespace korv {

namespace {

// One default PreferenceValues, built on first use, serves both the default constructor and Mark's
// fallback.
const PreferenceValues& Defaults() {
    static const PreferenceValues defaults;
    return defaults;
}

// A mark outside 1..255 takes the default's.
uint8_t Mark(int value, int PreferenceValues::*field) {
    // For example, a tabChar of 0 or 300 is replaced by Defaults().tabChar, which is read through
    // the member pointer `field`.
    if (value < 1 || value > 255)
        value = Defaults().*field;
    return static_cast<uint8_t>(value);
}

} // namespace

DisplayOptions::DisplayOptions() : DisplayOptions(Defaults()) {}

DisplayOptions::DisplayOptions(const PreferenceValues& values)
    : tabChar(Mark(values.tabChar, &PreferenceValues::tabChar)),
      spaceChar(Mark(values.spaceChar, &PreferenceValues::spaceChar)),
      returnChar(Mark(values.returnChar, &PreferenceValues::returnChar)),
      lfChar(Mark(values.lfChar, &PreferenceValues::lfChar)),
      crlfChar(Mark(values.crlfChar, &PreferenceValues::crlfChar)),
      eofChar(Mark(values.eofChar, &PreferenceValues::eofChar)),
      unprintableChar(Mark(values.unprintableChar, &PreferenceValues::unprintableChar)),
      alwaysDisplayTab(values.alwaysDisplayTab), alwaysDisplaySpace(values.alwaysDisplaySpace),
      alwaysDisplayEOL(values.alwaysDisplayEol), alwaysDisplayEOF(values.alwaysDisplayEof),
      highlightFindText(values.highlightFindText) {}

DisplayOptions DisplayOptions::FromPreferences(const CPreferences& prefs) {
    return DisplayOptions(prefs.Values());
}

bool IsUnprintable(uint8_t byte) {
    if (byte == '\t')
        return false;
    // Tab has already returned false, so only the other C0 controls and DEL answer true here.
    if (byte < 0x20 || byte == 0x7F)
        return true;
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

} // namespace korv
