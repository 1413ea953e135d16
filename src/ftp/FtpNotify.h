// What an FTP session tells the window that started an operation: the notification codes, and
// the observer that receives them on the main thread (posted through the main dispatcher).
#pragma once

#include <cstdint>

namespace korv {

enum FtpNotifyCode {
    kFtpResolving = 1,
    kFtpSocketMade = 2,
    kFtpConnecting = 3,
    kFtpLoggedIn = 4,
    kFtpLoggingIn = 5,
    kFtpGettingCwd = 6,
    kFtpCwdKnown = 7,
    kFtpChangeDirFailed = 8,
    kFtpGettingList = 9,
    kFtpListReceived = 10,
    kFtpTransferCompleted = 11,
    kFtpClosing = 12,
    kFtpClosed = 13,
    kFtpSiteNotFound = 14,
    kFtpLoginFailed = 15,
    kFtpUploadFailed = 16,
    kFtpDownloadFailed = 17,
    kFtpSiteFailed = 18,
    kFtpMakeDirFailed = 19,
    kFtpRenameFailed = 20,
    kFtpConnectFinished = 21,
    kFtpChangeDirFinished = 22,
    kFtpCwdFinished = 23,
    kFtpListFinished = 24,
    kFtpSiteFinished = 25,
    kFtpEditFinished = 26, // make directory, rename or remove
    kFtpTransferFinished = 27,
    // FTP over TLS could not start: the server refused AUTH TLS, the handshake failed or its
    // certificate is not trusted (the session's RejectedCertificate says which). The password
    // was not sent.
    kFtpTlsFailed = 28,
};

// Implemented by the window (or test) that watches a session; called on the main thread only.
class FtpNotifyTarget {
public:
    virtual ~FtpNotifyTarget() = default;
    virtual void OnFtpNotify(int code, intptr_t userValue) = 0;
    // Bytes moved so far on the data connection (told at most every few milliseconds).
    virtual void OnFtpProgress(int64_t bytes, intptr_t userValue) = 0;
    // A Windows Sockets error code; the control connection is closed already.
    virtual void OnFtpSocketError(int code, intptr_t userValue) = 0;
};

} // namespace korv
