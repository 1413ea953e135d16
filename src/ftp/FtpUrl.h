// "ftp://user:password@host:port/dir/name" read into a profile and a remote path, so that a file
// on a server can be named wherever a file name is given (the command line, a second start).
#pragma once

#include "ftp/FtpProfile.h"

#include <string>

namespace korv {

// False when the text is not an ftp URL with a host and a path. No user means anonymous; an
// IPv6 host is written in brackets; "%xx" escapes are decoded.
bool ParseFtpUrl(const std::string& url, FtpProfile& profile, std::string& remotePath);

// The site as documents, titles and the file history name it: the host, with ":port" when the
// profile gives a port ("[::1]:2121" for an IPv6 address), so that the port is kept with the file.
std::string FtpSiteName(const FtpProfile& profile);
// The host and port of a site name (port 0 when it names none).
void ParseFtpSiteName(const std::string& site, std::string& host, int& port);

} // namespace korv
