#include "ftp/FtpUrl.h"

#include "platform/Format.h"

namespace korv {
namespace {

// Turns each %XX with two hex digits into that byte and leaves anything else as it is: "a%20b"
// gives "a b", while "%G1" and a trailing "%4" stay unchanged.
std::string Decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool ParseFtpUrl(const std::string& url, FtpProfile& profile, std::string& remotePath) {
    const std::string scheme = "ftp://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t slash = url.find('/', scheme.size());
    if (slash == std::string::npos || slash + 1 >= url.size())
        return false;
    std::string authority = url.substr(scheme.size(), slash - scheme.size());
    FtpProfile made;
    // The last '@' ends the login, so an unescaped '@' may appear in the user part. The first ':'
    // splits user from password, so the password may hold colons.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string login = authority.substr(0, at);
        authority.erase(0, at + 1);
        const size_t colon = login.find(':');
        made.user = Decode(login.substr(0, colon));
        if (colon != std::string::npos)
            made.password = Decode(login.substr(colon + 1));
    }
    std::string port;
    // A bracketed host is an IPv6 address whose colons are not port separators; after ']' only
    // ":port" or nothing may follow.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        made.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            port = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.find(':');
        made.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
    }
    if (made.host.empty())
        return false;
    if (!port.empty()) {
        int value = 0;
        // A number past 65535 stops at its next digit, so the value never grows large; the range
        // check below catches a five-digit value such as 70000.
        for (char c : port) {
            if (c < '0' || c > '9' || value > 65535)
                return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535)
            return false;
        made.port = value;
    }
    // An empty user or "anonymous" marks the profile as anonymous, and DoLogin then uses the
    // settings' password.
    made.anonymous = made.user.empty() || made.user == "anonymous";
    made.name = made.host;
    // The path keeps its leading slash and is decoded before the check below, so an escaped %0D or
    // %0A is caught too.
    const std::string path = Decode(url.substr(slash));
    if (path.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    // profile and remotePath are written only on success.
    profile = made;
    remotePath = path;
    return true;
}

// A port of 0 or less leaves only the host, and a host holding a colon is bracketed: ("::1", 21)
// gives "[::1]:21" and ("h", 2121) gives "h:2121".
std::string FtpSiteName(const FtpProfile& profile) {
    if (profile.port <= 0)
        return profile.host;
    const bool ipv6 = profile.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + profile.host + "]" : profile.host) + ":" + std::to_string(profile.port);
}

// Reverses FtpSiteName: "h:2121" gives "h" and 2121, "[::1]:21" gives "::1" and 21, and a bare
// "::1" with several colons stays the whole host with port 0.
void ParseFtpSiteName(const std::string& site, std::string& host, int& port) {
    host = site;
    port = 0;
    std::string digits;
    if (!site.empty() && site[0] == '[') {
        const size_t close = site.find(']');
        if (close == std::string::npos)
            return;
        host = site.substr(1, close - 1);
        if (close + 1 < site.size() && site[close + 1] == ':')
            digits = site.substr(close + 2);
    } else if (const size_t colon = site.find(':');
               colon != std::string::npos && site.find(':', colon + 1) == std::string::npos) {
        host = site.substr(0, colon);
        digits = site.substr(colon + 1);
    }
    int value = 0;
    for (char c : digits) {
        // Bad or out-of-range digits leave the port at 0 but keep the host already split off, so
        // "h:abc" gives host "h".
        if (c < '0' || c > '9' || value > 65535)
            return;
        value = value * 10 + (c - '0');
    }
    if (value >= 1 && value <= 65535)
        port = value;
}

} // namespace korv
