// The default applications of MIME types: the "[Default Applications]" groups of the
// "mimeapps.list" files (the user's first), then "defaults.list", as the desktop looks them up;
// and the user's own entries, which are the ones the editor changes.
#pragma once

#include <optional>
#include <string>

namespace korv {

// The desktop entry file of an id ("korvanel.desktop") in the user's or the system's
// "applications" folders; "" when there is none.
std::string FindDesktopEntry(const std::string& desktopId);

// The desktop id that opens files of `type`: the first of each list entry whose desktop file
// exists, from the "mimeapps.list" files, then each data folder's "defaults.list" and
// "mimeinfo.cache". "" when none is set.
std::string DefaultApplication(const std::string& type);

// The user's own list: $XDG_CONFIG_HOME/mimeapps.list.
std::string UserMimeAppsPath();
// The value of `type` in the user's "[Default Applications]" as written ("a.desktop;b.desktop;"),
// or nothing when it has no entry.
std::optional<std::string> UserDefaultEntry(const std::string& type);
// Sets the entry (nothing: takes it out), keeping every other line of the file as it was.
bool SetUserDefaultEntry(const std::string& type, const std::optional<std::string>& value);

} // namespace korv
