// The key-binding texts of menu files: modifiers in any order, case and place, the named keys,
// and single characters as the keys that type them (never a named key that shares their code).
#include "edit/KeyBindingText.h"
#include "edit/KeyBindings.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

constexpr int S = kModShift;
constexpr int C = kModCtrl;
constexpr int A = kModAlt;

TEST(KeyBindingText, TextsGiveTheirKeyAndModifiers) {
    struct Case {
        const char* text;
        int key;
        int modifiers;
    };
    const Case cases[] = {
        {"Ctrl+Shift+F5", kKeyF5, C | S},
        {"shift-ctrl-f5", kKeyF5, C | S},
        {"CTRL+SHIFT+F5", kKeyF5, C | S},
        {"shift+f5ctrl+", kKeyF5, C | S}, // modifiers may stand anywhere
        {"ctrl+f1", kKeyF1, C},
        {"f24", kKeyF24, 0},
        {"alt+q", 'Q', A},
        {"alt+Q", 'Q', A},
        {"alt+;", ';', A},
        {"ctrl+'", '\'', C}, // the apostrophe key, not Right (whose Windows code is the same)
        {"ctrl+(", '(', C},  // not Down
        {"ctrl+%", '%', C},  // not Left
        {"alt+7", '7', A},
        {"ctrl++", kKeyNumAdd, C},
        {"alt--", kKeyNumSubtract, A},
        {"ctrl+*", kKeyNumMultiply, C},
        {"ctrl+.", kKeyNumDecimal, C},
        {"ctrl+/", kKeyNumDivide, C},
        {"num0", kKeyNum0, 0},
        {"shift+num9", kKeyNum9, S},
        {"return", kKeyReturn, 0},
        {"ctrl+space", ' ', C},
        {"alt+shift+pageup", kKeyPageUp, A | S},
        {"esc", kKeyEscape, 0},
        {"ctrl+backspace", kKeyBackspace, C},
        {"ctrl+ ", ' ', C},
    };
    for (const Case& c : cases) {
        int key = -1;
        int modifiers = -1;
        ASSERT_TRUE(ParseKeyBindingText(c.text, &key, &modifiers)) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(modifiers, c.modifiers) << c.text;
    }
}

TEST(KeyBindingText, TextsThatNameNoKeyAreRefused) {
    for (const char* text : {"", "ctrl+", "ctrl+shift+", "f0", "f25", "f01", "num10", "numx", "ctrl+ab",
                             "pgup", "ctrl+\x80", "ctrl+\xC3\xA9", "\t", "control+a"}) {
        int key = 7;
        int modifiers = 7;
        EXPECT_FALSE(ParseKeyBindingText(text, &key, &modifiers)) << text;
        EXPECT_EQ(key, 7) << text;
    }
}

} // namespace
} // namespace korv
