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
    // 1: explicit FTP over TLS (AUTH TLS, PBSZ 0, PROT P); 0: plain FTP.
    int tls = 0;
    // The SHA-256 fingerprint (lower-case hex) of a server certificate the user chose to trust
    // although the system's trusted certificates do not vouch for it.
    std::string trustedCertificate;
};

} // namespace korv
