// Where the backup of a saved file goes: the BackupDir setting, else the file's own folder (the
// temporary folder for a file on an FTP server), else the current folder; the name is
// BackupPrefix, the file's name, BackupSuffix ("main.c.bak" beside "main.c" by default).
#pragma once

#include <string>

namespace korv {

class CPreferences;

std::string BackupPathFor(const std::string& path, const CPreferences& preferences, bool onFtpServer);

} // namespace korv
