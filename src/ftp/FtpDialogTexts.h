// The texts the FTP dialogs build from what is selected: the delete confirmation, the name a
// new directory is offered, and the message for names the open dialog cannot find.
#pragma once

#include "ftp/FtpDirEntry.h"

#include <string>
#include <vector>

namespace korv {

// The question asked before removing remote directories (with all they hold) and files.
std::string FtpDeleteConfirmation(const std::vector<std::string>& directories,
                                  const std::vector<std::string>& files);

// "NewDirectory", or the first "NewDirectory<n>" (n from 1) that no entry is called.
std::string FtpNewDirectoryName(const std::vector<FtpDirEntry>& entries);

// The message for chosen names that the listing does not hold (at least one).
std::string FtpFilesNotFoundText(const std::vector<std::string>& missing);

// Why FTP over TLS could not start with a site (the server's refusal, a failed handshake); the
// password was not sent.
std::string FtpTlsFailedText(const std::string& site, const std::string& reason);

// The permission bits of a UNIX attribute text ("-rwxr-x---" gives 0750); -1 when it is not one.
int FtpModeOfAttributes(const std::string& attributes);

} // namespace korv
