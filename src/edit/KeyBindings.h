// The default keys of the editing commands, as data: a key code and modifiers to a command
// identifier. Key codes are our own (letters and digits by their upper-case ASCII code, the
// other keys below), so that the table stays free of any toolkit; the Qt layer translates.
#pragma once

#include <string>
#include <vector>

namespace korv {

enum KeyCode : int {
    kKeyBackspace = 0x100,
    kKeyTab,
    kKeyReturn,
    kKeyEscape,
    kKeyInsert,
    kKeyDelete,
    kKeyHome,
    kKeyEnd,
    kKeyPageUp,
    kKeyPageDown,
    kKeyLeft,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyF1,
    kKeyF2,
    kKeyF3,
    kKeyF4,
    kKeyF5,
    kKeyF6,
    kKeyF7,
    kKeyF8,
    kKeyF9,
    kKeyF10,
    kKeyF11,
    kKeyF12,
    // Punctuation keys are their ASCII code: ']' is 0x5D.
};

enum KeyModifier : int {
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
};

struct KeyBinding {
    int key;
    int modifiers;
    int command;
};

// Every default binding, in the order the key list shows them.
const std::vector<KeyBinding>& DefaultKeyBindings();
// The command bound to the key, or 0.
int CommandForKey(int key, int modifiers);
// "Ctrl+Shift+Left", "F3", "Ctrl+]".
std::string KeyText(int key, int modifiers);

} // namespace korv
