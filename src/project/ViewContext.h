// The saved state of one text window (`CViewContext`): its file or FTP site, its placement,
// scroll and caret positions, line wrapping and Alt number, and the project file's "Workspace"
// section that holds one per window.
#pragma once

#include <string>
#include <vector>

namespace korv {

class XmlNode;

// The platform's window placement record (44 bytes stored: length, flags, show command, the
// minimised and maximised positions, the normal rectangle).
struct WindowPlacement {
    static constexpr int kLength = 44;
    int flags = 0;
    int showCmd = 0; // 1 normal, 2 minimised, 3 maximised
    int minX = 0, minY = 0;
    int maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// "SW_HIDE" ... "SW_RESTORE"; "showCmd=%d!?" for other values.
std::string ShowCommandName(int showCmd);

struct CViewContext {
    std::string path; // for an FTP document the path on the server
    WindowPlacement placement;
    int scrollX = -1, scrollY = -1;
    int scrollLine = 0, scrollCol = 0;
    int line = 0, col = 0;
    int alt = -1;
    bool lineWrap = false;
    std::string host, user, password;

    bool IsFtp() const { return !host.empty(); }
    bool operator==(const CViewContext&) const = default;
};

struct ProjectWorkspace {
    std::string cwd;
    std::vector<CViewContext> views;
    bool operator==(const ProjectWorkspace&) const = default;
};

// The section as the project file holds it: "\t<Workspace>\n" ... "\t</Workspace>\n".
std::string WorkspaceXml(const ProjectWorkspace& workspace);
// Reads a "Workspace" element: "CWD" gives the folder, every other child a view.
ProjectWorkspace ReadWorkspace(const XmlNode& element);

} // namespace korv
