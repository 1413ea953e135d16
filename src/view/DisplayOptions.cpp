#include "view/DisplayOptions.h"

#include "settings/Preferences.h"

namespace korv {

namespace {

uint8_t Mark(int value, uint8_t fallback) {
    return value >= 1 && value <= 255 ? static_cast<uint8_t>(value) : fallback;
}

} // namespace

DisplayOptions DisplayOptions::FromPreferences(const CPreferences& prefs) {
    DisplayOptions options;
    options.tabChar = Mark(prefs.TabChar(), options.tabChar);
    options.spaceChar = Mark(prefs.SpaceChar(), options.spaceChar);
    options.returnChar = Mark(prefs.ReturnChar(), options.returnChar);
    options.lfChar = Mark(prefs.LFChar(), options.lfChar);
    options.crlfChar = Mark(prefs.CRLFChar(), options.crlfChar);
    options.eofChar = Mark(prefs.EOFChar(), options.eofChar);
    options.unprintableChar = Mark(prefs.UnprintableChar(), options.unprintableChar);
    options.alwaysDisplayTab = prefs.AlwaysDisplayTab();
    options.alwaysDisplaySpace = prefs.AlwaysDisplaySpace();
    options.alwaysDisplayEOL = prefs.AlwaysDisplayEOL();
    options.alwaysDisplayEOF = prefs.AlwaysDisplayEOF();
    options.highlightFindText = prefs.HighlightFindText();
    return options;
}

bool IsUnprintable(uint8_t byte) {
    if (byte == '\t')
        return false;
    if (byte < 0x20 || byte == 0x7F)
        return true;
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

} // namespace korv
