// A project's build side: its commands (tool commands of the Tools kind) with their defaults,
// its configurations, its environment, and how a command becomes a run of the tool runner.
#pragma once

#include "tools/CToolsCmds.h"
#include "tools/ToolRunner.h"

#include <map>
#include <string>
#include <vector>

namespace korv {

struct TagsSettings {
    bool enabled = false;
    std::string program = "ctags";
    std::string args = "-R --fields=+a ."; // the whole project folder, with members' access
    bool autoUpdate = false;
    int period = 60;
    int kbdDelay = 5;
    bool operator==(const TagsSettings&) const = default;
};

// The menu identifiers of the Project menu.
inline constexpr int kProjectCmdPlaceholderId = 32946;
inline constexpr int kFirstProjectCmdId = 32947;
inline constexpr int kFirstConfigurationId = 36058;

// "&Compile", "&Build", "&Rebuild" and "C&lean" with their command lines and output patterns.
std::vector<CToolsCmd> DefaultProjectCommands();
// "Win32 Debug" and "Win32 Release".
std::vector<std::string> DefaultConfigurations();

// What a project command needs to run.
struct ProjectRunContext {
    std::string projectPath;   // the active project's file; "" for none
    std::string configuration; // its active configuration
    std::string documentPath;  // the active text document's file; "" for none
    std::string currentFolder;
    std::map<std::string, std::string> environment; // set only in the child's environment
    std::string searchPath;                         // PATH's form, for finding the program
};

// The request for the runner: the program found, the argument words expanded, the folder (the
// project's when none is given; a relative one below the project's), the variables. Answers
// false with `error` when the program cannot be found.
bool MakeProjectRunRequest(const CToolsCmd& command, const ProjectRunContext& context,
                           ToolRunRequest& request, std::string& error);

// The commands whose program cannot be found (blanks around it trimmed, looked up as a run
// would look it up): one line "I cannot find the command ..." each, nine at most and then
// "\nmore...". `count` is how many there were.
struct CommandCheck {
    std::string lines;
    int count = 0;
};
CommandCheck CheckProjectCommands(const std::vector<CToolsCmd>& commands, const std::string& searchPath,
                                  const std::string& projectFolder);
// Asks whether the user wants to change the commands of the project `name` the check found
// wanting; true for Yes. Nothing is asked (false) when the check found nothing.
bool AskToChangeCommands(const std::string& name, const CommandCheck& check);

} // namespace korv
