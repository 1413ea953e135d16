/*
 * Keeps the display name and shipped default of each colour item, both indexed like ColourId,
 * along with one process-wide set of system colours guarded by a mutex. ResolveSpecialColours
 * replaces the two marker values with the current system colours. It picks the foreground or
 * background colour by which field holds the marker. ReadColourItems and WriteColourItems keep
 * each item under a sub-key named by kNames, so those strings are also the stored keys. Renaming
 * one loses whatever was saved under the old name.
 */
#include "settings/ColourItem.h"

#include "platform/RegistryKey.h"

#include <mutex>

namespace korv {
namespace {

// The order must match ColourId and kDefaults, since index i is both the item's name and its
// stored sub-key.
const char* const kNames[kColourItemCount] = {
    "Normal text",
    "Selected text",
    "Keyword",
    "Comment",
    "Numbers",
    "Strings",
    "Operator",
    "User1",
    "User2",
    "User3",
    "Preprocessor",
    "Margin",
    "Regexp delimiter",
    "Regular expression",
    "Regexp special",
    "Function",
    "Variable",
    "Tag delimiter",
    "Tag keyword",
    "Tag attribute",
    "Error",
    "Highlight",
    "Found text",
    "Print header",
    "Print footer",
    "ctags Class",
};

// Underline is always 0 in the shipped table.
constexpr ColourItem Item(uint32_t foreground, uint32_t background, uint8_t bold = 0, uint8_t italic = 0) {
    return ColourItem{foreground, background, bold, italic, 0};
}

constexpr uint32_t kSys = kSystemColour;

// Entries follow ColourId order. Selected text uses the highlight marker on both sides, so it
// takes the system highlight colours when resolved.
const ColourTable kDefaults = {
    Item(kSys, kSys),                         // Normal text
    Item(kHighlightColour, kHighlightColour), // Selected text
    Item(Rgb(0, 0, 255), kSys, 1),            // Keyword
    Item(Rgb(128, 128, 128), kSys, 1, 1),     // Comment
    Item(Rgb(128, 0, 0), kSys),               // Numbers
    Item(Rgb(128, 0, 0), kSys),               // Strings
    Item(Rgb(0, 0, 0), kSys),                 // Operator
    Item(Rgb(0, 128, 0), kSys, 1),            // User1
    Item(Rgb(0, 0, 0), kSys),                 // User2
    Item(Rgb(0, 128, 128), kSys),             // User3
    Item(Rgb(128, 0, 128), kSys),             // Preprocessor
    Item(Rgb(128, 128, 128), kSys),           // Margin
    Item(Rgb(128, 0, 128), kSys, 1),          // Regexp delimiter
    Item(Rgb(128, 0, 0), kSys),               // Regular expression
    Item(Rgb(0, 0, 255), kSys),               // Regexp special
    Item(kSys, kSys),                         // Function
    Item(kSys, kSys),                         // Variable
    Item(Rgb(0, 128, 128), kSys),             // Tag delimiter
    Item(Rgb(0, 0, 255), kSys, 1),            // Tag keyword
    Item(Rgb(0, 0, 128), kSys, 1),            // Tag attribute
    Item(Rgb(255, 0, 0), kSys),               // Error
    Item(Rgb(255, 0, 0), kSys, 1),            // Highlight
    Item(Rgb(0, 0, 128), Rgb(255, 255, 0)),   // Found text
    Item(Rgb(0, 0, 0), kSys, 1),              // Print header
    Item(Rgb(0, 0, 0), kSys, 1),              // Print footer
    Item(Rgb(0, 0, 255), kSys, 1),            // ctags Class
};

// Every read and write of g_system holds this lock, so a caller gets a whole copy, never one that
// is half-written.
std::mutex g_systemLock;
SystemColours g_system;

// Any value other than the two markers is returned unchanged. kSystemColour gives windowText as a
// foreground and window as a background.
uint32_t Resolve(uint32_t colour, bool foreground, const SystemColours& system) {
    if (colour == kSystemColour)
        return foreground ? system.windowText : system.window;
    if (colour == kHighlightColour)
        return foreground ? system.highlightText : system.highlight;
    return colour;
}

} // namespace

const char* ColourItemName(int index) {
    // An out-of-range index gives a fixed text instead of reading outside kNames.
    return index >= 0 && index < kColourItemCount ? kNames[index] : "UNKNOWN!";
}

const ColourTable& DefaultColourItems() {
    return kDefaults;
}

SystemColours CurrentSystemColours() {
    std::lock_guard<std::mutex> lock(g_systemLock);
    return g_system;
}

void SetSystemColours(const SystemColours& colours) {
    std::lock_guard<std::mutex> lock(g_systemLock);
    g_system = colours;
}

ColourItem ResolveSpecialColours(const ColourItem& item) {
    // One snapshot is taken so that both fields resolve against the same system colours.
    SystemColours system = CurrentSystemColours();
    ColourItem resolved = item;
    resolved.foreground = Resolve(item.foreground, true, system);
    resolved.background = Resolve(item.background, false, system);
    return resolved;
}

// Each item is resolved separately through the single-item overload.
ColourTable ResolveSpecialColours(const ColourTable& table) {
    ColourTable resolved;
    for (int i = 0; i < kColourItemCount; ++i)
        resolved[i] = ResolveSpecialColours(table[i]);
    return resolved;
}

// Items are looked up by name, so stored items in any order or with extra sub-keys are handled.
// Values missing from the store leave the item exactly as passed in.
void ReadColourItems(const RegistryKey& key, ColourTable& items) {
    for (int i = 0; i < kColourItemCount; ++i) {
        RegistryKey itemKey = key.SubKey(kNames[i]);
        uint32_t foreground, background;
        // If either colour is missing, the whole item is skipped, flags included.
        if (!itemKey.ReadNumber("Foreground", foreground) || !itemKey.ReadNumber("Background", background))
            continue;
        ColourItem& item = items[i];
        item.foreground = foreground;
        item.background = background;
        bool flag;
        if (itemKey.ReadFlag("Bold", flag))
            item.bold = flag;
        if (itemKey.ReadFlag("Italics", flag))
            item.italic = flag;
        if (itemKey.ReadFlag("Underline", flag))
            item.underline = flag;
    }
}

// The write comes before && ok, so a failure does not skip later writes. Every field of every item
// is attempted, and false reports that at least one failed.
bool WriteColourItems(const RegistryKey& key, const ColourTable& items) {
    bool ok = true;
    for (int i = 0; i < kColourItemCount; ++i) {
        RegistryKey itemKey = key.SubKey(kNames[i]);
        const ColourItem& item = items[i];
        ok = itemKey.WriteNumber("Foreground", item.foreground) && ok;
        ok = itemKey.WriteNumber("Background", item.background) && ok;
        ok = itemKey.WriteNumber("Bold", item.bold) && ok;
        ok = itemKey.WriteNumber("Italics", item.italic) && ok;
        ok = itemKey.WriteNumber("Underline", item.underline) && ok;
    }
    return ok;
}

} // namespace korv
