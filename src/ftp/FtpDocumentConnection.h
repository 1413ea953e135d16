// The FTP site of a document: a profile and the file's path on the server. Opening downloads the
// file and loads it into the document; saving uploads it. Each transfer runs on a session of the
// pool (its worker thread) while the caller waits, so that a save is done or failed when it
// returns: a truncated file never opens, and a failed upload leaves the document modified.
#pragma once

#include "document/FtpConnection.h"
#include "ftp/FtpProfile.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpSettings.h"

#include <functional>
#include <memory>
#include <string>

namespace korv {

class CTextDoc;
class DocumentStreamReader;
class FtpSessionPool;

class FtpDocumentConnection : public CFtpConnection {
public:
    // nullptr: the program's pool.
    FtpDocumentConnection(const FtpProfile& profile, const std::string& remotePath,
                          const FtpSettings& settings, FtpSessionPool* pool = nullptr);

    // The site: the host, with ":port" when the profile names a port.
    std::string Host() const override;
    std::string User() const override {
        return m_profile.anonymous ? std::string("anonymous") : m_profile.user;
    }
    std::string Password() const override { return m_profile.anonymous ? std::string() : m_profile.password; }
    int TransferType() const override { return m_profile.transferType; }
    std::string RemotePath() const override { return m_remotePath; }
    void SetRemotePath(const std::string& path) override { m_remotePath = path; }
    bool Upload(const std::string& bytes, std::string* error) override;

    // Downloads the remote file into `reader` as its bytes arrive; false when it did not come
    // whole (the reader's lines must then be dropped).
    bool Download(const std::shared_ptr<DocumentStreamReader>& reader, std::string* error);
    const FtpProfile& Profile() const { return m_profile; }

private:
    bool Run(FtpTransferItem& item, std::string* error);

    FtpProfile m_profile;
    std::string m_remotePath;
    FtpSettings m_settings;
    FtpSessionPool* m_pool;
};

// Where the documents' transfers run when the program has a transfer list (so that they show
// there): it runs the item, waiting for its end, and fills in the message of a failure. Without
// one (or with a pool of their own) they run on a session of the pool.
using FtpTransferRunner = std::function<bool(FtpTransferItem& item, std::string* error)>;
void SetFtpTransferRunner(FtpTransferRunner runner);

// What a download item's `receive` is for a document: the bytes go to the reader, which lives
// as long as any copy of the item.
std::function<bool(const char*, size_t, std::string&)>
FtpReceiverFor(std::shared_ptr<DocumentStreamReader> reader);

// Downloads the file and opens it in `doc` with its site. False with the reason (the document
// is untouched).
bool OpenFtpDocument(CTextDoc& doc, const FtpProfile& profile, const std::string& remotePath,
                     const FtpSettings& settings, std::string* error, FtpSessionPool* pool = nullptr);

// The failure text users see: "FTP %s error on file '//%s/%s'\n'%s'".
std::string FtpTransferErrorText(bool download, const std::string& host, const std::string& path,
                                 const std::string& error);

} // namespace korv
