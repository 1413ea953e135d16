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
    kKeyF13,
    kKeyF14,
    kKeyF15,
    kKeyF16,
    kKeyF17,
    kKeyF18,
    kKeyF19,
    kKeyF20,
    kKeyF21,
    kKeyF22,
    kKeyF23,
    kKeyF24,
    // The numeric keypad's keys, apart from the keys of the same characters elsewhere.
    kKeyNum0,
    kKeyNum1,
    kKeyNum2,
    kKeyNum3,
    kKeyNum4,
    kKeyNum5,
    kKeyNum6,
    kKeyNum7,
    kKeyNum8,
    kKeyNum9,
    kKeyNumMultiply,
    kKeyNumAdd,
    kKeyNumSubtract,
    kKeyNumDecimal,
    kKeyNumDivide,
    // Space and the punctuation keys are their ASCII code: ']' is 0x5D.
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
