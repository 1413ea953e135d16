// "ftp://user:password@host:port/dir/name" read into a profile and a remote path, so that a file
// on a server can be named wherever a file name is given (the command line, a second start).
#pragma once

#include "ftp/FtpProfile.h"

#include <string>

namespace korv {

// False when the text is not an ftp URL with a host and a path. No user means anonymous; an
// IPv6 host is written in brackets; "%xx" escapes are decoded.
bool ParseFtpUrl(const std::string& url, FtpProfile& profile, std::string& remotePath);

} // namespace korv
