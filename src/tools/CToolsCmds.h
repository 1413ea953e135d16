// The user tools: one `CToolsCmd` per Tools-menu entry and the ordered `CToolsCmds` list, kept in
// the settings store under "Tools" ("Tool%d" sub-keys) and, for a project, as "ToolCmd"
// elements of the project file; the checks run when the list is edited.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korv {

class Registry;

struct CToolsCmd {
    std::string menu; // the label, "&" marks the access key
    std::string cmd;  // the program
    std::string args; // the argument text, with placeholders
    std::string dir;  // the working folder; empty: the project's folder or the current one
    std::string fileRegex;
    std::string lineRegex;
    bool useOutputWindow = true;
    bool promptForArgs = false;
    bool closeOnExit = true;

    // The label without its "&" marks, as messages and panes name the tool.
    std::string Name() const;
    bool IsBlank() const;
    bool operator==(const CToolsCmd&) const = default;
};

// A project-file attribute as read: name and (unescaped) value.
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

class CToolsCmds {
public:
    static constexpr int kPlaceholderId = 33122;
    static constexpr int kFirstToolId = 33123;
    static constexpr int kMaxTools = 100; // 33123 to 33222 are routed

    std::vector<CToolsCmd> tools;

    static int CommandId(int index) { return kFirstToolId + index; }
    // The tool of a command identifier, or -1.
    int IndexOfCommand(int id) const;

    // "Tool0", "Tool1", ... below `keyPath` until a number is missing; false when none was read.
    void Load(Registry& store, const std::string& keyPath);
    // Removes the old sub-keys and writes the list anew, as one transaction.
    bool Save(Registry& store, const std::string& keyPath) const;
    // The program's store, "Software\\Marrowby Software\\Korvanel\\Tools".
    void Load();
    bool Save() const;

    // The project-file section: "\t<ToolsCmds>\n", one "\t\t<ToolCmd .../>\n" per tool,
    // "\t</ToolsCmds>\n"; a value XML cannot carry has its "-raw" companion, so it reads back.
    static std::string ProjectXml(const std::vector<CToolsCmd>& tools);
    std::string ProjectXml() const { return ProjectXml(tools); }
    // One "ToolCmd" element of a project file read back (attributes matched by exact name; a
    // flag is set only by "Yes").
    static CToolsCmd FromProjectAttributes(const XmlAttributes& attributes);
};

// The checks made when the list is edited: blank entries are dropped with a message each, and
// commands that cannot be found are collected into one question. `findProgram` answers whether
// a command can be run. Answers true when the user wants to change something (the list stays
// for editing); the prompter shows the messages.
bool ReviewToolEntries(std::vector<CToolsCmd>& tools, bool (*findProgram)(const std::string& command));

// The program's tools (main thread).
CToolsCmds& AppTools();

} // namespace korv
