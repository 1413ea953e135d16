// The key table of docs/keys.md against the key bindings: every key it names runs the command it
// names, and every default binding is in it. The README links to it rather than copying it.
#include "edit/CommandFactory.h"
#include "edit/CommandIds.h"
#include "edit/CommandRegistry.h"
#include "edit/KeyBindings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korv {
namespace {

// Reads the whole file into one string; a file that cannot be opened gives empty text, so the
// heading check below fails.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every separator ends a part and empty parts are kept at both ends: "| a | b |" split on "|"
// gives "", " a ", " b " and "", the five cells of a table row.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A command cell: a registered name in backquotes, or the label of a menu command that has no
// name of its own. 0 when it is neither.
int CommandOfCell(const std::string& cell) {
    // Backquotes around at least one character mark a registered name; a name for which IdFromName
    // gives no positive id counts as 0.
    if (cell.size() > 2 && cell.front() == '`' && cell.back() == '`')
        return std::max(Commands().IdFromName(cell.substr(1, cell.size() - 2)), 0);
    static const std::map<std::string, int> labels = {
        {"Undo", kCmdEditUndo},
        {"Redo", kCmdEditRedo},
        {"Select all", kCmdEditSelectAll},
        {"Toggle bookmark", kCmdToggleBookmark},
        {"Next bookmark", kCmdNextBookmark},
        {"Previous bookmark", kCmdPrevBookmark},
    };
    const auto it = labels.find(cell);
    return it == labels.end() ? 0 : it->second;
}

std::string NameOf(int command) {
    const CommandInfo* info = Commands().Find(command);
    return info ? info->name : "command " + std::to_string(command);
}

// Matches by the text KeyText writes, so the table must spell each key exactly that way; the
// returned pointer is what the final check compares by address.
const KeyBinding* BindingOfText(const std::string& text) {
    for (const KeyBinding& binding : DefaultKeyBindings())
        if (KeyText(binding.key, binding.modifiers) == text)
            return &binding;
    return nullptr;
}

TEST(KeyDocTest, TheKeyTableOfTheDocsIsTheBindings) {
    const std::string doc = ReadFile(KORV_SOURCE_DIR "/docs/keys.md");
    ASSERT_NE(doc.find("| Key | Command | Does |"), std::string::npos);
    std::istringstream lines(doc.substr(doc.find("| Key | Command | Does |")));
    std::string line;
    std::getline(lines, line);                             // the heading
    std::getline(lines, line);                             // the rule under it
    std::vector<std::pair<const KeyBinding*, int>> listed; // each key named, with its command
    // The table ends at the first line that does not start with "| ".
    while (std::getline(lines, line) && line.starts_with("| ")) {
        std::vector<std::string> cells = Split(line, "|"); // "", key, command, does, ""
        ASSERT_EQ(cells.size(), 5u) << line;
        for (std::string& cell : cells) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
        }
        // With the leading empty cell gone, cells[0] is the key and cells[1] the command.
        cells.erase(cells.begin());
        if (cells[1] == "the `...Extend` command") {
            // Shift with each move listed above runs the move's extending twin.
            const size_t above = listed.size();
            for (size_t i = 0; i < above; ++i) {
                // A move's twin is the command named like it with "Extend" added; moves that have
                // none are skipped.
                const int twin = Commands().IdFromName(NameOf(listed[i].second) + "Extend");
                if (twin <= 0)
                    continue;
                const std::string text =
                    KeyText(listed[i].first->key, listed[i].first->modifiers | kModShift);
                const KeyBinding* binding = BindingOfText(text);
                ASSERT_NE(binding, nullptr) << line << ": " << text << " is not bound";
                EXPECT_EQ(binding->command, twin) << text << " runs " << NameOf(binding->command);
                // The twins count as listed, so their bindings pass the final check.
                listed.push_back({binding, twin});
            }
            continue;
        }
        // Slots pair keys with commands by position, and one key slot may name several keys: keys
        // "A, B / C" with commands "X / Y" bind A and B to X and C to Y.
        const std::vector<std::string> keySlots = Split(cells[0], " / ");
        const std::vector<std::string> commandSlots = Split(cells[1], " / ");
        ASSERT_EQ(keySlots.size(), commandSlots.size()) << line;
        for (size_t slot = 0; slot < keySlots.size(); ++slot) {
            const int command = CommandOfCell(commandSlots[slot]);
            EXPECT_NE(command, 0) << line << ": no command is called " << commandSlots[slot];
            for (const std::string& text : Split(keySlots[slot], ", ")) {
                const KeyBinding* binding = BindingOfText(text);
                EXPECT_NE(binding, nullptr) << line << ": " << text << " is not bound";
                if (!binding)
                    continue;
                EXPECT_EQ(binding->command, command) << text << " runs " << NameOf(binding->command)
                                                     << ", the docs say " << commandSlots[slot];
                listed.push_back({binding, command});
            }
        }
    }
    // The other direction: each default binding must have been matched, by address, by some row.
    for (const KeyBinding& binding : DefaultKeyBindings()) {
        bool found = false;
        for (const auto& [documented, command] : listed)
            found = found || documented == &binding;
        EXPECT_TRUE(found) << KeyText(binding.key, binding.modifiers) << " runs " << NameOf(binding.command)
                           << ", which docs/keys.md does not list";
    }
}

// The README must point at the table and not hold a copy of its heading.
TEST(KeyDocTest, TheReadmeLinksToTheKeyTableInsteadOfCopyingIt) {
    const std::string readme = ReadFile(KORV_SOURCE_DIR "/README.md");
    EXPECT_NE(readme.find("(docs/keys.md)"), std::string::npos);
    EXPECT_EQ(readme.find("| Key | Command |"), std::string::npos);
}

} // namespace
} // namespace korv
