// One FTP site in use: log in with retries, change and read the directory, list it, SITE, make,
// rename and remove, and transfer files. Each operation runs on a worker thread of its own at a
// lower priority and tells its target through the main dispatcher; only one runs at a time. The
// Do* functions are the operations' work, run on the calling thread.
#pragma once

#include "ftp/FtpDirEntry.h"
#include "ftp/FtpNotify.h"
#include "ftp/FtpProfile.h"
#include "ftp/FtpSettings.h"
#include "ftp/SocketSession.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korv {

// One queued transfer: a download fills `data` (or feeds `receive`), an upload sends it.
struct FtpTransferItem {
    enum Direction { kDownload = 0, kUpload = 1 };
    Direction direction = kDownload;
    std::string remotePath;
    FtpProfile profile;
    // Byte for byte (TYPE I); false: as text (TYPE A).
    bool binary = true;
    std::string data;
    // When set, a download's bytes go to it as they arrive, on the transfer's thread, and `data`
    // stays empty; it answers false, with the reason in `failure`, to stop the transfer. Copies
    // of the item share it.
    std::function<bool(const char* bytes, size_t size, std::string& failure)> receive;
    // With `receive`: where the next bytes may be received straight into (then handed to
    // `receive` at that address), or empty for the transfer's own buffer.
    std::function<std::pair<char*, size_t>()> receiveSpace;
    // A download's size when known (checked against what arrives), else -1.
    int64_t length = -1;
    // The bytes a finished download received.
    int64_t received = 0;
};

// The parts of a remote path: `directory` is where to CWD first ("" for none, "/" for the root).
struct FtpPathParts {
    std::string directory;
    std::string name;
};
FtpPathParts SplitFtpPath(const std::string& path);
// The directory a PWD reply names (RFC 959: between the first quote and its partner, "" inside
// standing for one quote); false when the reply has no quoted name.
bool ParsePwdReply(const std::string& reply, std::string& directory);

class FtpSession : public SocketSession, public std::enable_shared_from_this<FtpSession> {
public:
    // The biggest listing read (a listing of hundreds of thousands of files).
    static constexpr int64_t kMaxListingBytes = 32 << 20;

    FtpSession(int id, const FtpSettings& settings);
    ~FtpSession() override;

    int Id() const { return m_id; }
    const FtpSettings& Settings() const { return m_settings; }
    void SetSettings(const FtpSettings& settings);
    void SetProfile(const FtpProfile& profile);
    FtpProfile Profile() const;
    // The port the control connection uses: the profile's, else the "ftp" service's, else the
    // setting's.
    int ServerPort() const;
    void SetErrorReportsDisabled(bool disabled) { m_errorReportsDisabled = disabled; }

    // ---- Operations: each starts a worker thread and returns at once; false (and nothing
    // starts) while another runs. ---------------------------------------------------------
    bool Connect(const FtpProfile& profile, FtpNotifyTarget* target, intptr_t userValue);
    bool ChangeDir(const std::string& path); // "" goes to the parent
    bool GetWorkingDir();
    bool ListDir();
    bool SiteCommand(const std::string& text);
    bool MakeDir(const std::string& name);
    bool Rename(const std::string& from, const std::string& to);
    bool Remove(const std::vector<std::string>& files, const std::vector<std::string>& directories);
    // The item is the session's until the transfer thread ends (see TakeTransferItem).
    bool Transfer(FtpTransferItem item, FtpNotifyTarget* target, intptr_t userValue);
    // QUIT when connected, then the socket closes (the caller's thread).
    void Close();
    // Forgets the target; a session of the pool is destroyed when its thread ends.
    void Abort();
    void SetTarget(FtpNotifyTarget* target, intptr_t userValue);

    bool IsBusy() const;
    // Waits until no operation runs; false when the time ran out.
    bool WaitIdle(int timeoutMs) const;
    bool AbortRequested() const { return m_abort; }

    // ---- The work of each operation, on the calling thread ---------------------------------
    bool DoConnect();
    bool DoLogin();
    bool DoChangeDir(const std::string& path);
    bool DoGetWorkingDir();
    bool DoListDir();
    bool DoSiteCommand(const std::string& text);
    bool DoMakeDir(const std::string& name);
    bool DoRename(const std::string& from, const std::string& to);
    bool DoRemove(const std::vector<std::string>& files, const std::vector<std::string>& directories);
    bool DoTransfer(FtpTransferItem& item);

    // Ends work done through the Do* functions: a socket error closes the control connection
    // and is told (the worker threads do this themselves).
    void FinishOperation() { FlushSocketError(); }

    // ---- What the operations found (guarded; read them on any thread) ----------------------
    bool LoggedIn() const { return m_loggedIn; }
    std::string ErrorText() const;
    std::string CurrentDirectory() const;
    std::string LoginMessage() const;
    std::vector<FtpDirEntry> DirList() const;
    // The transfer item after its thread ended (the downloaded bytes), and whether it succeeded.
    FtpTransferItem TakeTransferItem();
    bool TransferSucceeded() const { return m_transferOk; }

protected:
    void OnState(State state) override;
    void OnSocketError(int code) override;
    void OnProgress(int64_t bytes) override;

private:
    bool Start(int finishedCode, std::function<void(FtpSession&)> work);
    void Notify(int code);
    void SetErrorText(const std::string& text);
    void AddErrorLine(const std::string& line);
    // Ends an operation: a pending socket error closes the control connection and is told.
    void FlushSocketError();

    struct Target {
        std::mutex lock;
        FtpNotifyTarget* target = nullptr;
        intptr_t userValue = 0;
    };

    const int m_id;
    FtpSettings m_settings;
    std::shared_ptr<Target> m_target = std::make_shared<Target>();

    mutable std::mutex m_sessionLock;
    mutable std::condition_variable m_idle;
    bool m_busy = false;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_errorReportsDisabled{false};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_transferOk{false};
    int m_pendingSocketError = 0;
    FtpProfile m_profile;
    std::string m_errorText;
    std::string m_currentDirectory;
    std::string m_loginMessage;
    std::vector<FtpDirEntry> m_dirList;
    FtpTransferItem m_item;
};

} // namespace korv
