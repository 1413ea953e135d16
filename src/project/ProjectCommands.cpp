/*
 * Supplies a new project's default build commands and configurations, turns a project command into
 * a run request, and checks whether each command's program can be found, offering to change them.
 * MakeProjectRunRequest and CheckProjectCommands resolve a command's folder the same way, except
 * that without a project the run falls back to the current folder while the check uses the given
 * project folder as it is. CheckProjectCommands produces the CommandCheck that AskToChangeCommands
 * turns into a yes/no prompt.
 */
#include "project/ProjectCommands.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "tools/ToolArgs.h"

namespace korv {

std::vector<CToolsCmd> DefaultProjectCommands() {
    // Every default command runs in the output window, asks for no arguments and closes on exit;
    // only the regexes and arguments differ.
    const auto make = [](const char* menu, const char* cmd, const char* args, const char* file,
                         const char* line) {
        CToolsCmd tool;
        tool.menu = menu;
        tool.cmd = cmd;
        tool.args = args;
        tool.fileRegex = file;
        tool.lineRegex = line;
        tool.useOutputWindow = true;
        tool.promptForArgs = false;
        tool.closeOnExit = true;
        return tool;
    };
    return {
        make("&Compile", "cl", "%f %n CFG=\"%N - %C\"", "(.*)\\(", "\\((\\d*)"),
        make("&Build", "nmake", "/nologo /f \"%N.mak\" CFG=\"%N - %C\"", "\\s*(.*?)\\(", "\\((\\d*)"),
        make("&Rebuild", "nmake", "/nologo /a /f \"%N.mak\" CFG=\"%N - %C\" clean all", "(.*)\\(",
             "\\((\\d*)"),
        make("C&lean", "nmake", "/nologo /f \"%N.mak\" CFG=\"%N - %C\" clean", "", ""),
    };
}

std::vector<std::string> DefaultConfigurations() {
    return {"Win32 Debug", "Win32 Release"};
}

bool MakeProjectRunRequest(const CToolsCmd& command, const ProjectRunContext& context,
                           ToolRunRequest& request, std::string& error) {
    const std::string projectFolder =
        context.projectPath.empty() ? std::string() : FolderPart(context.projectPath);
    // An empty dir means the project folder, or the current folder when there is no project; a
    // relative dir is joined to the project folder, e.g. "out" in project "C:\p\a.prj" becomes
    // JoinPath("C:\p", "out"), and stays relative without a project.
    std::string folder = command.dir;
    if (folder.empty())
        folder = projectFolder.empty() ? context.currentFolder : projectFolder;
    else if (!IsAbsolutePath(folder) && !projectFolder.empty())
        folder = JoinPath(projectFolder, folder);

    PlaceholderValues values;
    values.documentPath = context.documentPath;
    values.currentFolder = context.currentFolder;
    values.projectPath = context.projectPath;
    // The configuration is filled in only when a project path is set.
    values.configuration = context.projectPath.empty() ? std::string() : context.configuration;

    // The request is reset first, so on failure the caller sees an empty request and the unfound
    // command name in `error`.
    request = ToolRunRequest();
    request.program = FindProgram(command.cmd, context.searchPath, folder);
    if (request.program.empty()) {
        error = command.cmd;
        return false;
    }
    // argv[0] is the command as written, not the resolved program path.
    request.argv.push_back(command.cmd);
    for (std::string& word : BuildArgumentWords(command.args, values))
        request.argv.push_back(std::move(word));
    request.folder = folder;
    request.commandLine = DisplayCommandLine(request.argv);
    for (const auto& [name, value] : context.environment)
        request.environment.emplace_back(name, value);
    return true;
}

CommandCheck CheckProjectCommands(const std::vector<CToolsCmd>& commands, const std::string& searchPath,
                                  const std::string& projectFolder) {
    CommandCheck check;
    std::vector<std::string> lines;
    for (const CToolsCmd& command : commands) {
        const size_t first = command.cmd.find_first_not_of(" \t");
        // Commands that are empty or only spaces and tabs are skipped; the rest are trimmed at
        // both ends before the search.
        if (first == std::string::npos)
            continue;
        const std::string program =
            command.cmd.substr(first, command.cmd.find_last_not_of(" \t") - first + 1);
        std::string folder = command.dir;
        if (folder.empty())
            folder = projectFolder;
        else if (!IsAbsolutePath(folder) && !projectFolder.empty())
            folder = JoinPath(projectFolder, folder);
        if (!FindProgram(program, searchPath, folder).empty())
            continue;
        // Every missing program is counted, but only the first nine get a line; with twelve
        // missing, nine lines are kept, followed by "more...".
        ++check.count;
        if (check.count <= 9)
            lines.push_back(StrFormat("I cannot find the command \"%s\" for the menu entry \"%s\".",
                                      program.c_str(), command.menu.c_str()));
    }
    for (const std::string& line : lines)
        check.lines += (check.lines.empty() ? "" : "\n") + line;
    if (check.count > 9)
        check.lines += "\nmore...";
    return check;
}

bool AskToChangeCommands(const std::string& name, const CommandCheck& check) {
    // With nothing missing there is no prompt and the answer is no.
    if (check.count == 0)
        return false;
    PromptRequest request;
    request.caption = StrFormat("Project '%s'", name.c_str());
    request.text =
        check.count == 1
            ? StrFormat("%s\n\nDo you want to change this?", check.lines.c_str())
            : StrFormat("The following items look kind of funny...\n\n%s\n\nDo you want to change any them?",
                        check.lines.c_str());
    request.buttons = PromptButtons::YesNo;
    request.icon = PromptIcon::Question;
    // Only an explicit Yes returns true.
    return CurrentPrompter().Ask(request) == PromptAnswer::Yes;
}

} // namespace korv
