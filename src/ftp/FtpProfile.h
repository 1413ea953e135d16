// A site as a session uses it: host, port, login and the options of the profile it came from.
// (The profiles' tree and its storage belong to the profile editor.)
#pragma once

#include <string>

namespace korv {

struct FtpProfile {
    std::string name;
    std::string host;
    std::string user;
    std::string password; // plain in memory
    std::string account;
    bool anonymous = false;
    std::string remoteDirectory; // where a connection starts; empty: the login folder
    std::string comment;
    int hostType = 0;
    // Passive data connections (EPSV, then PASV); off: active (PORT, or EPRT on IPv6).
    bool passive = false;
    bool hideDots = true;
    // 0: files move byte for byte (TYPE I); 1: as text (TYPE A).
    int transferType = 0;
    // 0: the "ftp" service's port, or the "Ftp port no." setting when there is none.
    int port = 0;
};

} // namespace korv
