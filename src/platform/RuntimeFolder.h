// The per-user folder that holds the editor's lock files and instance sockets:
// KORVANEL_RUNTIME_DIR when set (tests), else "korvanel" in $XDG_RUNTIME_DIR, else
// "korvanel-<uid>" in the temporary folder. The folder is made with mode 0700 and refused when it
// is a link, belongs to another user or can be written by others.
#pragma once

#include <string>

namespace korv {

// Answers the folder, or "" (with `error` saying why) when no safe folder can be had.
std::string RuntimeFolder(std::string* error = nullptr);

} // namespace korv
