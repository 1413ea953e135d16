/*
 * Converts between a remote file's path on its server and the "//host/..." path of its document,
 * in both directions.
 */
#include "document/FtpConnection.h"

namespace korv {

std::string FtpDocumentPath(const std::string& host, const std::string& remotePath) {
    if (remotePath.empty() || remotePath[0] != '/')
        return "//" + host + "/" + remotePath;
    return "//" + host + remotePath;
}

std::string FtpRemotePathOf(const std::string& documentPath, const std::string& host) {
    const std::string prefix = "//" + host + "/";
    if (documentPath.size() <= prefix.size() || documentPath.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    // Keeps the prefix's last "/": "//h/dir/x" with host h gives "/dir/x", while "//h/" alone
    // gives "".
    return documentPath.substr(prefix.size() - 1);
}

} // namespace korv
