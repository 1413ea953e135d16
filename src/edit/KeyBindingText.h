// The key-binding texts of menu files ("ctrl+shift+f5", "alt-q", "ctrl++"): modifiers as "alt",
// "ctrl" and "shift" with "+" or "-" in any order and place, then a key name or one character.
#pragma once

#include <string_view>

namespace korv {

// Our key code and modifiers (edit/KeyBindings.h) for the text; false when it names no key. A
// key name is that named key ("*", "+", "-", "." and "/" are the keypad's); any other single
// printable ASCII character is the key that types it, a letter or digit by its upper-case code,
// so "ctrl+'" is Ctrl with the apostrophe key and "alt+;" Alt with the semicolon key.
bool ParseKeyBindingText(std::string_view text, int* key, int* modifiers);

} // namespace korv
