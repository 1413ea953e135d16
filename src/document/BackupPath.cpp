#include "document/BackupPath.h"

#include "platform/Paths.h"
#include "settings/Preferences.h"

namespace korv {
namespace {

// The name after the last "/": on this system "\\" and ":" are ordinary characters of a name.
std::string NamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string BackupPathFor(const std::string& path, const CPreferences& preferences, bool onFtpServer) {
    std::string folder = preferences.BackupDir();
    if (folder.empty())
        folder = onFtpServer ? TempFolder() : FolderPart(path);
    if (folder.empty())
        folder = CurrentFolder();
    return JoinPath(folder, preferences.BackupPrefix() + NamePart(path) + preferences.BackupSuffix());
}

} // namespace korv
