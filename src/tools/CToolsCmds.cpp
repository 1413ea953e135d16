/*
 * Moves the user tools list to and from the settings store and the project file, and checks it
 * after editing. Load and Save walk numbered "Tool%d" sub-keys below one key; their no-argument
 * forms use the program's store and kToolsKey. ProjectXml and FromProjectAttributes write and read
 * one ToolCmd element per tool. ReviewToolEntries removes blank entries and asks the user about
 * commands that findProgram cannot locate.
 */
#include "tools/CToolsCmds.h"

#include "platform/Format.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "platform/XmlEscape.h"
#include "settings/SettingsKeys.h"

namespace korv {
namespace {

const char* YesNo(bool flag) {
    return flag ? "Yes" : "No";
}

} // namespace

// Drops each lone "&" and turns "&&" into one "&": "&Build && Run" gives "Build & Run", and a
// trailing lone "&" vanishes.
std::string CToolsCmd::Name() const {
    std::string name;
    for (size_t i = 0; i < menu.size(); ++i) {
        if (menu[i] == '&') {
            if (i + 1 < menu.size() && menu[i + 1] == '&')
                name += menu[++i];
            continue;
        }
        name += menu[i];
    }
    return name;
}

// The regexes and flags do not count, so an entry holding only a regex is blank.
bool CToolsCmd::IsBlank() const {
    return menu.empty() && cmd.empty() && args.empty() && dir.empty();
}

// Maps 33123 to 0 and 33222 to 99. Ids below the first, past the list's end or past kMaxTools give
// -1, even when the list is longer.
int CToolsCmds::IndexOfCommand(int id) const {
    const int index = id - kFirstToolId;
    return index >= 0 && index < static_cast<int>(tools.size()) && index < kMaxTools ? index : -1;
}

void CToolsCmds::Load(Registry& store, const std::string& keyPath) {
    tools.clear();
    const RegistryKey root(store, keyPath);
    // Stops at the first missing number, so with Tool0, Tool1 and Tool3 present, only two tools
    // load.
    for (int i = 0;; ++i) {
        const RegistryKey key = root.SubKey(StrFormat("Tool%d", i));
        if (!key.Exists())
            break;
        CToolsCmd tool;
        key.ReadText("Menu", tool.menu);
        key.ReadText("Cmd", tool.cmd);
        key.ReadText("Args", tool.args);
        key.ReadText("Dir", tool.dir);
        key.ReadText("FileRegex", tool.fileRegex);
        key.ReadText("LineRegex", tool.lineRegex);
        key.ReadFlag("UseOutWnd", tool.useOutputWindow);
        key.ReadFlag("PromptForArgs", tool.promptForArgs);
        key.ReadFlag("CloseOnExit", tool.closeOnExit);
        tools.push_back(std::move(tool));
    }
}

bool CToolsCmds::Save(Registry& store, const std::string& keyPath) const {
    return store.RunInTransaction([&] {
        const RegistryKey root(store, keyPath);
        bool ok = true;
        // Every old sub-key is deleted first, so entries beyond a shorter new list do not load
        // back.
        for (const std::string& name : root.SubKeyNames())
            ok = root.SubKey(name).Delete() && ok;
        for (size_t i = 0; i < tools.size(); ++i) {
            const CToolsCmd& tool = tools[i];
            const RegistryKey key = root.SubKey(StrFormat("Tool%d", static_cast<int>(i)));
            // Putting the call before "&& ok" makes every write run even after one fails, while ok
            // still remembers the failure.
            ok = key.WriteText("Menu", tool.menu) && ok;
            ok = key.WriteText("Cmd", tool.cmd) && ok;
            ok = key.WriteText("Args", tool.args) && ok;
            ok = key.WriteText("Dir", tool.dir) && ok;
            ok = key.WriteText("FileRegex", tool.fileRegex) && ok;
            ok = key.WriteText("LineRegex", tool.lineRegex) && ok;
            ok = key.WriteFlag("UseOutWnd", tool.useOutputWindow) && ok;
            ok = key.WriteFlag("PromptForArgs", tool.promptForArgs) && ok;
            ok = key.WriteFlag("CloseOnExit", tool.closeOnExit) && ok;
        }
        return ok;
    });
}

void CToolsCmds::Load() {
    Load(AppRegistry(), kToolsKey);
}

bool CToolsCmds::Save() const {
    return Save(AppRegistry(), kToolsKey);
}

std::string CToolsCmds::ProjectXml(const std::vector<CToolsCmd>& tools) {
    std::string xml = "\t<ToolsCmds>\n";
    for (const CToolsCmd& tool : tools) {
        xml += "\t\t<ToolCmd ";
        xml += XmlAttribute("menu", tool.menu) + " ";
        xml += XmlAttribute("cmd", tool.cmd) + " ";
        xml += XmlAttribute("args", tool.args) + " ";
        xml += XmlAttribute("dir", tool.dir) + " ";
        xml += XmlAttribute("file-regex", tool.fileRegex) + " ";
        xml += XmlAttribute("line-regex", tool.lineRegex) + " ";
        // Flags are written as "Yes" or "No", the words FromProjectAttributes reads back.
        xml += StrFormat("use-output-window=\"%s\" ", YesNo(tool.useOutputWindow));
        xml += StrFormat("prompt-for-args=\"%s\" ", YesNo(tool.promptForArgs));
        xml += StrFormat("close-on-exit=\"%s\"", YesNo(tool.closeOnExit));
        xml += " />\n";
    }
    xml += "\t</ToolsCmds>\n";
    return xml;
}

CToolsCmd CToolsCmds::FromProjectAttributes(const XmlAttributes& attributes) {
    CToolsCmd tool;
    // All three flags start false here, unlike CToolsCmd's defaults, so a missing flag attribute
    // reads as No.
    tool.useOutputWindow = tool.promptForArgs = tool.closeOnExit = false;
    // Unknown names are ignored, and a repeated name keeps its last value.
    for (const auto& [name, value] : attributes) {
        if (name == "menu")
            tool.menu = value;
        else if (name == "cmd")
            tool.cmd = value;
        else if (name == "args")
            tool.args = value;
        else if (name == "dir")
            tool.dir = value;
        else if (name == "file-regex")
            tool.fileRegex = value;
        else if (name == "line-regex")
            tool.lineRegex = value;
        else if (name == "use-output-window")
            tool.useOutputWindow = value == "Yes";
        else if (name == "prompt-for-args")
            tool.promptForArgs = value == "Yes";
        else if (name == "close-on-exit")
            tool.closeOnExit = value == "Yes";
    }
    return tool;
}

bool ReviewToolEntries(std::vector<CToolsCmd>& tools, bool (*findProgram)(const std::string& command)) {
    // i advances only when an entry stays, since erase shifts the next entry into place.
    for (size_t i = 0; i < tools.size();) {
        if (tools[i].IsBlank()) {
            CurrentPrompter().Message(
                StrFormat("Tools entry %d is blank and will be removed", static_cast<int>(i + 1)),
                PromptIcon::Information);
            tools.erase(tools.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    std::vector<std::string> findings;
    for (const CToolsCmd& tool : tools)
        if (!findProgram(tool.cmd))
            findings.push_back(StrFormat("I cannot find the command \"%s\" for the menu entry \"%s\".",
                                         tool.cmd.c_str(), tool.Name().c_str()));
    // With no missing command the answer is false, even when blank entries were removed.
    if (findings.empty())
        return false;
    if (findings.size() == 1)
        return CurrentPrompter().Message(StrFormat("%s\n\nDo you want to change this?", findings[0].c_str()),
                                         PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
    // At most eight findings are listed, with "more..." standing for the rest: ten findings show
    // eight lines plus "more...".
    constexpr size_t kShown = 8;
    std::string list;
    for (size_t i = 0; i < findings.size() && i < kShown; ++i)
        list += (i ? "\n" : "") + findings[i];
    if (findings.size() > kShown)
        list += "\nmore...";
    return CurrentPrompter().Message(
               StrFormat("The following items look kind of funny...\n\n%s\n\nDo you want to change any them?",
                         list.c_str()),
               PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

// A function-local static, built on the first call.
CToolsCmds& AppTools() {
    static CToolsCmds tools;
    return tools;
}

} // namespace korv
