// The command registry: every name and identifier once, both ways, with prompts and tooltips.
#include "edit/CommandRegistry.h"
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/KeyBindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korv {
namespace {

TEST(CommandRegistryTest, HoldsSeventyFourCommandsEachFoundBothWays) {
    const CommandRegistry& registry = Commands();
    // ASSERT rather than EXPECT ends the test at once when the count differs, so the per-entry
    // checks below never run against a table of the wrong size.
    ASSERT_EQ(registry.All().size(), 74u);
    std::set<std::string> names;
    std::set<int> ids;
    for (const CommandInfo& info : registry.All()) {
        // std::set::insert returns false in .second when the value is already present, so a
        // repeated name or identifier fails here, and streaming the name shows which entry
        // repeats.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_TRUE(ids.insert(info.id).second) << info.name;
        // Each entry must resolve in both directions, e.g. its name to its id and that id back to
        // the same name.
        EXPECT_EQ(registry.IdFromName(info.name), info.id);
        EXPECT_EQ(registry.NameFromId(info.id), info.name);
    }
    // The cursor commands: 32 of them in 34000..34043, named move and extend in pairs.
    int cursor = 0;
    // Counting the identifiers that Find resolves, rather than the width of the range, lets the
    // range hold identifiers that have no command.
    for (int id = kCmdCursorFirst; id <= kCmdCursorLast; ++id)
        cursor += registry.Find(id) ? 1 : 0;
    EXPECT_EQ(cursor, 32);
    EXPECT_EQ(registry.NameFromId(kCmdCursorHomeBriefExtend), "CursorHomeBriefExtend");
    EXPECT_EQ(registry.NameFromId(kCmdCursorScrollDown), "CursorScrollDown");
}

TEST(CommandRegistryTest, UnknownNamesAndIdentifiers) {
    const CommandRegistry& registry = Commands();
    // An unmatched identifier gives the text "unknown", not an empty string; 0 is checked the same
    // way.
    EXPECT_EQ(registry.NameFromId(34016), "unknown");
    EXPECT_EQ(registry.NameFromId(0), "unknown");
    // The lookup is case-sensitive, and an unmatched name returns -1.
    EXPECT_EQ(registry.IdFromName("cursorleft"), -1); // names compare exactly
    EXPECT_EQ(registry.IdFromName(""), -1);
    // An unknown identifier gives an empty prompt, unlike NameFromId's "unknown".
    EXPECT_EQ(registry.Prompt(12345), "");
}

TEST(CommandRegistryTest, AlignCenterAndAlignCentreKeepTheirOwnIdentifiers) {
    // The two spellings are separate entries, each with its own identifier.
    EXPECT_EQ(Commands().IdFromName("AlignCentre"), 32921);
    EXPECT_EQ(Commands().IdFromName("AlignCenter"), 32923);
}

TEST(CommandRegistryTest, PromptsAndTooltips) {
    const CommandRegistry& registry = Commands();
    struct Case {
        int id;
        const char* prompt;
        const char* tooltip;
    };
    // The last three entries pin commands that have no prompt, while their tooltips still equal
    // their names.
    const Case cases[] = {
        {kCmdClipboardCopy, "Copy the selection and put it on the Clipboard", "EditCopy"},
        {kCmdClipboardCut, "Cut the selection and put it on the Clipboard", "EditCut"},
        {kCmdClipboardPaste, "Insert Clipboard contents", "EditPaste"},
        {kCmdRepeatLast, "Repeat the last action", "Repeat Last"},
        {kCmdSelectionCapitalise, "Capitailises of the current word or each word in the selection",
         "SelectionCapitalise"},
        {kCmdUnindent, "Unidents the selection.", "Unindent"},
        {kCmdReplaceAll, "Replaces all occurrances of a text pattern", "ReplaceAll"},
        {kCmdCursorHomeExtend,
         "Move the cursor alternatively between the start of the line and the star of the text on the line., "
         "extending the selection.",
         "CursorHomeExtend"},
        {kCmdCursorScrollUp, "Scroll the document down one line", "CursorScrollUp"},
        {kCmdTypeChar, "", "TypeChar"},
        {kCmdAlignCenter, "", "AlignCenter"},
        {kCmdSelectionTabify, "", "SelectionTabify"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.Prompt(c.id), c.prompt) << registry.NameFromId(c.id);
        EXPECT_EQ(registry.Tooltip(c.id), c.tooltip) << registry.NameFromId(c.id);
    }
    int special = 0;
    // The table above already shows four tooltips that differ from the name (copy, cut, paste and
    // repeat last); a total of 4 confirms that no other command differs.
    for (const CommandInfo& info : registry.All())
        special += std::string(info.tooltip) != info.name ? 1 : 0;
    EXPECT_EQ(special, 4);
}

TEST(KeyBindingTest, EveryKeyRunsAViewCommandAndNoKeyIsBoundTwice) {
    // Each (key, modifiers) pair may appear only once, so a second binding for the same keystroke
    // fails the insert below.
    std::set<std::pair<int, int>> keys;
    for (const KeyBinding& binding : DefaultKeyBindings()) {
        // Every default binding must run a view command; the failure message gives the keystroke
        // and the command's name.
        EXPECT_TRUE(IsViewCommand(binding.command))
            << KeyText(binding.key, binding.modifiers) << " runs " << Commands().NameFromId(binding.command);
        EXPECT_TRUE(keys.insert({binding.key, binding.modifiers}).second)
            << KeyText(binding.key, binding.modifiers);
    }
    struct Case {
        int key;
        int modifiers;
        int command;
        const char* text;
    };
    // The expected texts fix the format KeyText uses: modifiers in the order Ctrl then Shift,
    // joined by "+", and short key names such as "PgDn".
    const Case cases[] = {
        {kKeyLeft, kModCtrl | kModShift, kCmdCursorWordLeftExtend, "Ctrl+Shift+Left"},
        {kKeyHome, 0, kCmdCursorHome, "Home"},
        {kKeyEnd, kModCtrl, kCmdCursorDocEnd, "Ctrl+End"},
        {kKeyPageDown, kModShift, kCmdCursorPageDownExtend, "Shift+PgDn"},
        {kKeyBackspace, kModCtrl, kCmdDeleteWordLeft, "Ctrl+Backspace"},
        {kKeyDelete, kModCtrl, kCmdDeleteWordRight, "Ctrl+Delete"},
        {kKeyTab, kModShift, kCmdUnindent, "Shift+Tab"},
        {'Z', kModCtrl, kCmdEditUndo, "Ctrl+Z"},
        {'Y', kModCtrl, kCmdEditRedo, "Ctrl+Y"},
        {'V', kModCtrl, kCmdClipboardPaste, "Ctrl+V"},
        {'H', kModCtrl, kCmdReplaceDlg, "Ctrl+H"},
        {kKeyF3, kModShift, kCmdFindPrev, "Shift+F3"},
        {']', kModCtrl, kCmdGotoMate, "Ctrl+]"},
        {kKeyF2, kModCtrl, kCmdToggleBookmark, "Ctrl+F2"},
        {kKeyInsert, 0, kCmdToggleInsertMode, "Insert"},
    };
    for (const Case& c : cases) {
        // CommandForKey looks up the default bindings for this exact key and modifier pair.
        const int bound = CommandForKey(c.key, c.modifiers);
        EXPECT_EQ(bound, c.command) << c.text << " runs " << Commands().NameFromId(bound) << ", not "
                                    << Commands().NameFromId(c.command);
        EXPECT_EQ(KeyText(c.key, c.modifiers), c.text);
    }
    // An unbound keystroke gives 0, not the -1 that IdFromName returns for an unknown name.
    EXPECT_EQ(CommandForKey('J', kModCtrl | kModAlt), 0);
}

} // namespace
} // namespace korv
