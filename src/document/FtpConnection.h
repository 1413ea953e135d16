// The FTP site of a document opened from a server: what the title, the file history and the
// workspace carry, and the upload that saves the document there. The FTP sessions implement it.
#pragma once

#include <string>

namespace korv {

class CFtpConnection {
public:
    virtual ~CFtpConnection() = default;
    virtual std::string Host() const = 0;
    virtual std::string User() const = 0;
    virtual std::string Password() const = 0;
    virtual int TransferType() const = 0;
    // The file's path on the server ("/dir/name").
    virtual std::string RemotePath() const = 0;
    virtual void SetRemotePath(const std::string& path) = 0;
    // Writes the bytes as the remote file and waits until the server has confirmed them (every
    // wait is bounded by the FTP time-out). False, with the reason, when the server does not
    // have them all.
    virtual bool Upload(const std::string& bytes, std::string* error) = 0;
};

// The document path of a remote file: "//host/dir/name".
std::string FtpDocumentPath(const std::string& host, const std::string& remotePath);
// The remote path of a document path of that host ("/dir/name"), or "" when it is not one.
std::string FtpRemotePathOf(const std::string& documentPath, const std::string& host);

} // namespace korv
