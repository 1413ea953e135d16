// A font as the settings keep it: the face name and the numbers of a logical font (height, width,
// weight, italic flag, pitch-and-family byte). The user-interface layer turns it into a real font.
#pragma once

#include <string>

namespace korv {

struct FontInfo {
    std::string name = "Courier New";
    int height = 0;
    int width = 0;
    int weight = 0;
    int italic = 0;
    int pitch = 0;

    bool operator==(const FontInfo&) const = default;
};

// The three fonts of the preferences.
enum class FontRole { View, Printer, OutputWindow };
inline constexpr int kFontRoleCount = 3;

// The sub-key of the preferences that holds the font: "Font", "Printer Font", "OutputWnd Font".
const char* FontKeyName(FontRole role);
// The message shown, with the face name, when the font cannot be made.
const char* FontErrorFormat(FontRole role);

} // namespace korv
