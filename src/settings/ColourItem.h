// The colour items: how each kind of text is drawn (foreground, background, bold, italic,
// underline). Colours are Windows-style values 0x00BBGGRR; two special values stand for the
// system's colours and are resolved when the colours are used.
#pragma once

#include <array>
#include <cstdint>

namespace korv {

class RegistryKey;

inline constexpr int kColourItemCount = 26;

// The system's window text colour as a foreground, its window colour as a background.
inline constexpr uint32_t kSystemColour = 0xFF000000u;
// The system's highlight text colour as a foreground, its highlight colour as a background.
inline constexpr uint32_t kHighlightColour = 0xFE000000u;

constexpr uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) |
           (static_cast<uint32_t>(blue) << 16);
}

enum class ColourId : int {
    NormalText,
    SelectedText,
    Keyword,
    Comment,
    Numbers,
    Strings,
    Operator,
    User1,
    User2,
    User3,
    Preprocessor,
    Margin,
    RegexpDelimiter,
    RegularExpression,
    RegexpSpecial,
    Function,
    Variable,
    TagDelimiter,
    TagKeyword,
    TagAttribute,
    Error,
    Highlight,
    FoundText,
    PrintHeader,
    PrintFooter,
    CtagsClass,
};

struct ColourItem {
    uint32_t foreground = kSystemColour;
    uint32_t background = kSystemColour;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;

    bool operator==(const ColourItem&) const = default;
};

using ColourTable = std::array<ColourItem, kColourItemCount>;

// "Normal text" ... "ctags Class"; "UNKNOWN!" outside 0 to 25.
const char* ColourItemName(int index);
// The table as shipped, special values included.
const ColourTable& DefaultColourItems();

// The system's colours, set by the user-interface layer from the desktop's palette.
struct SystemColours {
    uint32_t windowText = Rgb(0, 0, 0);
    uint32_t window = Rgb(255, 255, 255);
    uint32_t highlightText = Rgb(255, 255, 255);
    uint32_t highlight = Rgb(0, 120, 215);
};
SystemColours CurrentSystemColours();
void SetSystemColours(const SystemColours& colours);

// Replaces the special values by the system's colours.
ColourItem ResolveSpecialColours(const ColourItem& item);
ColourTable ResolveSpecialColours(const ColourTable& table);

// Each item as a sub-key named after it with "Foreground", "Background", "Bold", "Italics" and
// "Underline". An item is read only when both colours are there (it keeps its colours
// otherwise), and then each flag that is there.
void ReadColourItems(const RegistryKey& key, ColourTable& items);
bool WriteColourItems(const RegistryKey& key, const ColourTable& items);

} // namespace korv
