// The named editing commands: name to identifier and back, with the status-bar prompt and the
// tooltip of each. Menu and key-binding files, the macro built-ins and the macro recorder all
// use these names; names compare exactly (case-sensitive).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korv {

struct CommandInfo {
    const char* name;
    int id;
    // The status-bar prompt; empty for the commands that have none.
    const char* prompt;
    // The tooltip: the command's name except for the clipboard commands and RepeatLast.
    const char* tooltip;
};

class CommandRegistry {
public:
    // Built from the fixed table; the program's own is Commands().
    CommandRegistry();

    // -1 when no command has that name.
    int IdFromName(std::string_view name) const;
    // "unknown" when the identifier has no name.
    std::string NameFromId(int id) const;
    // nullptr when the identifier has no name.
    const CommandInfo* Find(int id) const;
    const CommandInfo* Find(std::string_view name) const;
    // "" when none.
    std::string Prompt(int id) const;
    std::string Tooltip(int id) const;
    // Every command in table order.
    const std::vector<CommandInfo>& All() const { return m_table; }

private:
    std::vector<CommandInfo> m_table;
    std::unordered_map<std::string_view, int> m_byName; // index into m_table
    std::unordered_map<int, int> m_byId;
};

const CommandRegistry& Commands();

} // namespace korv
