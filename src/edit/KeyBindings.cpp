/*
 * Builds the default key table once and answers lookups and display names from it. MakeTable fills
 * a vector of key, modifier and command triples, and DefaultKeyBindings keeps it in a
 * function-local static built on first use. CommandForKey scans that vector for an exact key and
 * modifier match, and KeyText names a key with its modifiers for display.
 */
#include "edit/KeyBindings.h"

#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"

namespace korv {

namespace {

// These short aliases keep each table row on one line.
constexpr int S = kModShift;
constexpr int C = kModCtrl;

std::vector<KeyBinding> MakeTable() {
    std::vector<KeyBinding> table;
    // A move and, with Shift, the same move extending the selection.
    const auto move = [&table](int key, int modifiers, int command) {
        table.push_back({key, modifiers, command});
        table.push_back({key, modifiers | S, command + 1});
    };
    move(kKeyLeft, 0, kCmdCursorLeft);
    move(kKeyRight, 0, kCmdCursorRight);
    move(kKeyUp, 0, kCmdCursorUp);
    move(kKeyDown, 0, kCmdCursorDown);
    move(kKeyLeft, C, kCmdCursorWordLeft);
    move(kKeyRight, C, kCmdCursorWordRight);
    move(kKeyHome, 0, kCmdCursorHome);
    move(kKeyEnd, 0, kCmdCursorLineEnd);
    move(kKeyHome, C, kCmdCursorDocStart);
    move(kKeyEnd, C, kCmdCursorDocEnd);
    move(kKeyPageUp, 0, kCmdCursorPageUp);
    move(kKeyPageDown, 0, kCmdCursorPageDown);
    // Ctrl+Up and Ctrl+Down scroll and have no Shift variant, so they bypass `move`.
    table.push_back({kKeyUp, C, kCmdCursorScrollUp});
    table.push_back({kKeyDown, C, kCmdCursorScrollDown});
    // Shift+Backspace and Shift+Return repeat the unshifted commands, since CommandForKey matches
    // modifiers exactly and would otherwise answer 0. Redo, copy, cut and paste each have two
    // keys.
    table.insert(table.end(), {
                                  {kKeyBackspace, 0, kCmdTypeBackspace},
                                  {kKeyBackspace, S, kCmdTypeBackspace},
                                  {kKeyDelete, 0, kCmdTypeDelete},
                                  {kKeyBackspace, C, kCmdDeleteWordLeft},
                                  {kKeyDelete, C, kCmdDeleteWordRight},
                                  {'K', C | S, kCmdDeleteLine},
                                  {kKeyReturn, 0, kCmdTypeReturn},
                                  {kKeyReturn, S, kCmdTypeReturn},
                                  {kKeyTab, 0, kCmdTypeTab},
                                  {kKeyTab, S, kCmdUnindent},
                                  {kKeyInsert, 0, kCmdToggleInsertMode},
                                  {'Z', C, kCmdEditUndo},
                                  {'Y', C, kCmdEditRedo},
                                  {'Z', C | S, kCmdEditRedo},
                                  {'C', C, kCmdClipboardCopy},
                                  {kKeyInsert, C, kCmdClipboardCopy},
                                  {'X', C, kCmdClipboardCut},
                                  {kKeyDelete, S, kCmdClipboardCut},
                                  {'V', C, kCmdClipboardPaste},
                                  {kKeyInsert, S, kCmdClipboardPaste},
                                  {'A', C, kCmdEditSelectAll},
                                  {'F', C, kCmdFindDlg},
                                  {'H', C, kCmdReplaceDlg},
                                  {kKeyF3, 0, kCmdFindNext},
                                  {kKeyF3, S, kCmdFindPrev},
                                  {']', C, kCmdGotoMate},
                                  {']', C | S, kCmdGotoMateExtend},
                                  {kKeyF2, C, kCmdToggleBookmark},
                                  {kKeyF2, 0, kCmdNextBookmark},
                                  {kKeyF2, S, kCmdPrevBookmark},
                                  {'U', C | S, kCmdSelectionUpper},
                                  {'U', C, kCmdSelectionLower},
                                  {'Q', C | S, kCmdQuoteNextKey},
                                  {kKeyEscape, 0, kCmdCancel},
                              });
    return table;
}

const char* SpecialKeyName(int key) {
    // The table is indexed by key - kKeyBackspace, so its 53 names must follow KeyCode's order
    // from kKeyBackspace to kKeyNumDivide. Example: kKeyF3 is kKeyBackspace + 16, and entry 16 is
    // "F3".
    static const char* const names[] = {
        "Backspace", "Tab",   "Enter", "Esc",   "Insert", "Delete", "Home",  "End",   "PgUp",
        "PgDn",      "Left",  "Right", "Up",    "Down",   "F1",     "F2",    "F3",    "F4",
        "F5",        "F6",    "F7",    "F8",    "F9",     "F10",    "F11",   "F12",   "F13",
        "F14",       "F15",   "F16",   "F17",   "F18",    "F19",    "F20",   "F21",   "F22",
        "F23",       "F24",   "Num 0", "Num 1", "Num 2",  "Num 3",  "Num 4", "Num 5", "Num 6",
        "Num 7",     "Num 8", "Num 9", "Num *", "Num +",  "Num -",  "Num .", "Num /"};
    const int index = key - kKeyBackspace;
    // ASCII keys lie below kKeyBackspace and give a negative index, so they get nullptr and
    // KeyText prints the character instead.
    if (index < 0 || index >= static_cast<int>(sizeof(names) / sizeof(names[0])))
        return nullptr;
    return names[index];
}

} // namespace

const std::vector<KeyBinding>& DefaultKeyBindings() {
    // The table is built on the first call only; C++11 makes the initialisation of a
    // function-local static thread-safe.
    static const std::vector<KeyBinding> table = MakeTable();
    return table;
}

int CommandForKey(int key, int modifiers) {
    // This is a linear scan of the 60 rows, and the first exact match wins. Ctrl+Shift+Left is not
    // found through Ctrl+Left.
    for (const KeyBinding& binding : DefaultKeyBindings())
        if (binding.key == key && binding.modifiers == modifiers)
            return binding.command;
    return 0;
}

// Modifiers are always written in the order Ctrl, Alt, Shift, whatever order the bits were set in.
std::string KeyText(int key, int modifiers) {
    std::string text;
    if (modifiers & kModCtrl)
        text += "Ctrl+";
    if (modifiers & kModAlt)
        text += "Alt+";
    if (modifiers & kModShift)
        text += "Shift+";
    if (const char* name = SpecialKeyName(key))
        text += name;
    else if (key == ' ')
        text += "Space";
    else if (key > 32 && key < 127)
        text += static_cast<char>(key);
    else
        text += "?";
    return text;
}

} // namespace korv
