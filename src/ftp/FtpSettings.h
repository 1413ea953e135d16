// The preferences an FTP session works with, taken once when the session is made so that a
// worker thread never reads the preferences object.
#pragma once

#include <string>

namespace korv {

class CPreferences;

struct FtpSettings {
    int retries = 3;
    int intervalMs = 5000;
    int sendChunk = 4096;
    int receiveChunk = 4096;
    int defaultPort = 21;
    std::string anonymousPassword = "guest@example.com";
    int timeoutMs = 30000;
    // A file of certificates trusted for FTP over TLS besides the system's (a private CA's).
    std::string tlsTrustFile;

    static FtpSettings From(const CPreferences& preferences);
};

} // namespace korv
