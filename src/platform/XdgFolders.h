// The freedesktop base folders: where the user's and the system's data and configuration live.
#pragma once

#include <string>
#include <vector>

namespace korv {

// $XDG_DATA_HOME, else ~/.local/share.
std::string XdgDataHome();
// $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::string> XdgDataDirs();
// $XDG_CONFIG_HOME, else ~/.config.
std::string XdgConfigHome();
// $XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::string> XdgConfigDirs();

// Writes the file whole through a temporary file beside it and a rename, creating the folders
// above it; false when it could not.
bool WriteFileAtomically(const std::string& path, const std::string& text);
// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text);

} // namespace korv
