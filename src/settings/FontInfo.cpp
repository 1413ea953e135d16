/*
 * Maps each FontRole to the name of its preferences sub-key and to a printf-style message with one
 * %s for the face name.
 */
#include "settings/FontInfo.h"

namespace korv {

const char* FontKeyName(FontRole role) {
    switch (role) {
    case FontRole::View:
        return "Font";
    case FontRole::Printer:
        return "Printer Font";
    case FontRole::OutputWindow:
        return "OutputWnd Font";
    }
    // A value outside the three roles falls back to the view font's strings.
    return "Font";
}

const char* FontErrorFormat(FontRole role) {
    switch (role) {
    case FontRole::View:
        return "Couldn't create the view font \"%s\"";
    case FontRole::Printer:
        return "Couldn't create the printer font \"%s\"";
    case FontRole::OutputWindow:
        return "Couldn't create the output window font \"%s\"";
    }
    return "Couldn't create the view font \"%s\"";
}

} // namespace korv
