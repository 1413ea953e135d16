/*
 * Parses a menu file's key-binding text into a key code and modifier bits. The text is
 * lower-cased, and each modifier word followed by "+" or "-" is cut out wherever it appears. What
 * is left must be a named key, a function or keypad number, or one printable character.
 */
#include "edit/KeyBindingText.h"

#include "edit/KeyBindings.h"

#include <string>

namespace korv {

namespace {

struct NamedKey {
    const char* name;
    int key;
};

// The rest of the text is matched exactly against these names once the modifiers are gone. The
// one-character names are the keypad's, so "ctrl++" leaves "+" and gives the keypad plus key.
const NamedKey kNamedKeys[] = {
    {"backspace", kKeyBackspace}, {"tab", kKeyTab},       {"return", kKeyReturn},
    {"esc", kKeyEscape},          {"space", ' '},         {"pageup", kKeyPageUp},
    {"pagedown", kKeyPageDown},   {"end", kKeyEnd},       {"home", kKeyHome},
    {"left", kKeyLeft},           {"up", kKeyUp},         {"right", kKeyRight},
    {"down", kKeyDown},           {"insert", kKeyInsert}, {"delete", kKeyDelete},
    {"*", kKeyNumMultiply},       {"+", kKeyNumAdd},      {"-", kKeyNumSubtract},
    {".", kKeyNumDecimal},        {"/", kKeyNumDivide},
};

// Removes every occurrence of `prefix` followed by "+" or "-"; answers whether there was one.
bool TakeModifier(std::string& text, std::string_view prefix) {
    bool found = false;
    size_t at = 0;
    // After an erase the search resumes at the same index. Example: "ctrl+shift+f5" with "shift"
    // becomes "ctrl+f5". A prefix not followed by "+" or "-" is stepped past by one character and
    // stays in the text.
    while ((at = text.find(prefix, at)) != std::string::npos) {
        const size_t after = at + prefix.size();
        if (after < text.size() && (text[after] == '+' || text[after] == '-')) {
            text.erase(at, prefix.size() + 1);
            found = true;
        } else {
            ++at;
        }
    }
    return found;
}

// "f1" ... "f24", "num0" ... "num9": the number after the prefix, or -1.
int NumberAfter(const std::string& text, std::string_view prefix) {
    // One or two digits must follow the prefix, so "f" alone and "f123" fail here; the caller
    // checks the numeric range.
    if (text.size() <= prefix.size() || text.size() > prefix.size() + 2 ||
        text.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = 0;
    for (size_t i = prefix.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        number = number * 10 + (text[i] - '0');
    }
    // "f01" is not a key name.
    if (text.size() == prefix.size() + 2 && text[prefix.size()] == '0')
        return -1;
    return number;
}

} // namespace

bool ParseKeyBindingText(std::string_view text, int* key, int* modifiers) {
    std::string rest(text);
    for (char& c : rest)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    int mods = 0;
    if (TakeModifier(rest, "alt"))
        mods |= kModAlt;
    if (TakeModifier(rest, "ctrl"))
        mods |= kModCtrl;
    if (TakeModifier(rest, "shift"))
        mods |= kModShift;
    // 0 means nothing found. No key code is 0: the named keys are at 0x100 and above, and a single
    // character is at least a space (32).
    int found = 0;
    for (const NamedKey& named : kNamedKeys)
        if (rest == named.name)
            found = named.key;
    if (!found) {
        const int function = NumberAfter(rest, "f");
        const int pad = NumberAfter(rest, "num");
        if (function >= 1 && function <= 24)
            found = kKeyF1 + function - 1;
        else if (pad >= 0 && pad <= 9)
            found = kKeyNum0 + pad;
        else if (rest.size() == 1 && rest[0] >= ' ' && rest[0] < 127)
            found = rest[0] >= 'a' && rest[0] <= 'z' ? rest[0] - 'a' + 'A' : rest[0];
    }
    if (!found)
        return false;
    *key = found;
    *modifiers = mods;
    return true;
}

} // namespace korv
