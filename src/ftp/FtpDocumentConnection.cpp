/*
 * Runs a document's FTP transfers and opens downloaded files. Upload and Download build an item;
 * Run stamps it with the profile, path and transfer type, then hands it to the program-wide runner
 * or runs it on a fresh session of a pool while the caller waits. OpenFtpDocument streams the
 * download into a reader and gives reader and connection to the document only after the whole file
 * arrived.
 */
#include "ftp/FtpDocumentConnection.h"

#include "document/CTextDoc.h"
#include "document/DocumentStreamReader.h"
#include "ftp/FtpSessionPool.h"
#include "ftp/FtpUrl.h"
#include "platform/Format.h"

namespace korv {
namespace {

FtpTransferRunner& Runner() {
    // Program-wide, and empty until SetFtpTransferRunner installs one.
    static FtpTransferRunner runner;
    return runner;
}

} // namespace

void SetFtpTransferRunner(FtpTransferRunner runner) {
    Runner() = std::move(runner);
}

FtpDocumentConnection::FtpDocumentConnection(const FtpProfile& profile, const std::string& remotePath,
                                             const FtpSettings& settings, FtpSessionPool* pool)
    : m_profile(profile), m_remotePath(remotePath), m_settings(settings), m_pool(pool) {}

std::string FtpDocumentConnection::Host() const {
    return FtpSiteName(m_profile);
}

bool FtpDocumentConnection::Run(FtpTransferItem& item, std::string* error) {
    item.profile = m_profile;
    item.remotePath = m_remotePath;
    // Only transferType 1 is text; any other value moves bytes as they are.
    item.binary = m_profile.transferType != 1;
    // A connection given its own pool always bypasses the runner.
    if (!m_pool && Runner())
        return Runner()(item, error);
    FtpSessionPool& pool = m_pool ? *m_pool : FtpSessions();
    // Each Run gets its own session and destroys it at the end, so no session is shared between
    // transfers.
    std::shared_ptr<FtpSession> session = pool.Create(m_settings);
    const bool download = item.direction == FtpTransferItem::kDownload;
    if (!session->Transfer(std::move(item), nullptr, 0)) {
        pool.Destroy(session->Id());
        if (error)
            *error = FtpTransferErrorText(download, Host(), m_remotePath, session->ErrorText());
        return false;
    }
    // Every wait of the transfer has its time-out, so this ends.
    while (!session->WaitIdle(1000)) {
    }
    // The item comes back from the session so the caller sees what the transfer left in it.
    item = session->TakeTransferItem();
    // Success and the error text are read before Close and FinishOperation.
    const bool ok = session->TransferSucceeded();
    if (!ok && error)
        *error = FtpTransferErrorText(download, Host(), m_remotePath, session->ErrorText());
    session->Close();
    session->FinishOperation();
    pool.Destroy(session->Id());
    return ok;
}

bool FtpDocumentConnection::Upload(const std::string& bytes, std::string* error) {
    FtpTransferItem item;
    item.direction = FtpTransferItem::kUpload;
    item.data = bytes;
    return Run(item, error);
}

bool FtpDocumentConnection::Download(const std::shared_ptr<DocumentStreamReader>& reader,
                                     std::string* error) {
    FtpTransferItem item;
    item.direction = FtpTransferItem::kDownload;
    item.receive = FtpReceiverFor(reader);
    // The lambda copies the shared pointer, so the reader lives as long as this callback.
    item.receiveSpace = [reader] { return reader->ReceiveSpace(); };
    return Run(item, error);
}

std::function<bool(const char*, size_t, std::string&)>
FtpReceiverFor(std::shared_ptr<DocumentStreamReader> reader) {
    return [reader = std::move(reader)](const char* bytes, size_t size, std::string& failure) {
        // A refused chunk returns false with the reader's own failure text.
        if (reader->Feed(bytes, size))
            return true;
        failure = reader->Failure();
        return false;
    };
}

bool OpenFtpDocument(CTextDoc& doc, const FtpProfile& profile, const std::string& remotePath,
                     const FtpSettings& settings, std::string* error, FtpSessionPool* pool) {
    auto connection = std::make_unique<FtpDocumentConnection>(profile, remotePath, settings, pool);
    // The lines are split as the bytes arrive; they become the document's only when all came.
    auto reader = std::make_shared<DocumentStreamReader>(FtpDocumentPath(connection->Host(), remotePath));
    // On failure the document is not touched; the reader and its partial lines are dropped.
    if (!connection->Download(reader, error))
        return false;
    return doc.LoadFtpText(*reader, std::move(connection), error);
}

std::string FtpTransferErrorText(bool download, const std::string& host, const std::string& path,
                                 const std::string& error) {
    // The path is the server's, starting with "/"; the text joins it after the host's "/".
    const std::string shown = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    // Only one leading slash goes: host "srv" and path "/docs/a.txt" show as '//srv/docs/a.txt'.
    return StrFormat("FTP %s error on file '//%s/%s'\n'%s'", download ? "download" : "upload", host.c_str(),
                     shown.c_str(), error.c_str());
}

} // namespace korv
