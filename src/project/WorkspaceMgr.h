// The workspace manager's rules (`CWorkspaceMgr`): the open windows in opening order with their
// Alt numbers, the Window-menu labels, path shortening, which saved views are reopened (with the
// missing-files report), and the registry form of the workspace used when no project is open.
#pragma once

#include "project/ViewContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korv {

class Registry;

class WorkspaceMgr {
public:
    // A new window gets the lowest free Alt number from 1; answers it.
    int AddWindow(uintptr_t window);
    void RemoveWindow(uintptr_t window);
    // Accepted only when no other window has `alt`.
    bool SetAlt(uintptr_t window, int alt);
    int Alt(uintptr_t window) const;
    const std::vector<std::pair<uintptr_t, int>>& Windows() const { return m_windows; }
    // The window with this Alt number, or 0.
    uintptr_t WindowOfAlt(int alt) const;

private:
    std::vector<std::pair<uintptr_t, int>> m_windows;
};

// "title\tAlt+n" (1-9, 10 as 0), "title\tAlt+Shift+n" (11-19, 20 as 0), the title alone else.
std::string WindowMenuLabel(const std::string& title, int alt);
// The path within `width` characters: its start ("/" or the "//server" part), "/...", then as
// many whole trailing components as fit; the file name alone when even that does not fit.
std::string ShortenPath(const std::string& path, size_t width);

// The path on the server of an FTP view: its path ("//host/dir/name") from the first "/" after
// the second character; "" when there is none.
std::string FtpViewRemotePath(const CViewContext& view);

// The views to reopen: FTP views only when `reloadFtp`; local views whose file is missing, and
// FTP views whose path names no file on the server, are dropped and listed in `report`
// ("Couldn't re-open...\n\n" with nine paths, then "\n(more...)").
std::vector<CViewContext> ViewsToReopen(const std::vector<CViewContext>& views, bool reloadFtp,
                                        std::string& report);

// The registry form under "...\\Workspaces\\<name>": "Count", "Maximised", "Active" and one
// "Window%d" sub-key per window with a path; an FTP window also keeps its site and login there.
// False when a window could not be written.
struct RegistryWorkspace {
    std::vector<CViewContext> views;
    int active = -1;
    bool maximised = false;
};
bool SaveWorkspaceToRegistry(Registry& store, const std::string& name, const RegistryWorkspace& workspace);
bool LoadWorkspaceFromRegistry(Registry& store, const std::string& name, RegistryWorkspace& workspace);

// The placement record as the registry holds it (44 bytes, little-endian).
std::string PlacementBytes(const WindowPlacement& placement);
bool PlacementFromBytes(const std::string& bytes, WindowPlacement& placement);

} // namespace korv
