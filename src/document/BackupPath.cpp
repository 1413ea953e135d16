/*
 * Builds the backup path from the BackupDir, prefix and suffix preferences; an empty folder at
 * each step falls through to the next choice.
 */
#include "document/BackupPath.h"

#include "platform/Paths.h"
#include "settings/Preferences.h"

namespace korv {

std::string BackupPathFor(const std::string& path, const CPreferences& preferences, bool onFtpServer) {
    std::string folder = preferences.BackupDir();
    if (folder.empty())
        folder = onFtpServer ? TempFolder() : FolderPart(path);
    if (folder.empty())
        folder = CurrentFolder();
    return JoinPath(folder, preferences.BackupPrefix() + FileNamePart(path) + preferences.BackupSuffix());
}

} // namespace korv
