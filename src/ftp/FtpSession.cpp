/*
 * Runs each FTP operation of a session on a detached worker thread and reports its progress and
 * its end to the session's notify target through the main dispatcher. A public operation sets the
 * busy flag in Start. Its worker then runs the matching Do* function, calls FlushSocketError,
 * posts the operation's finished code and clears the busy flag, which wakes WaitIdle. Socket
 * errors raised during the work are held in m_pendingSocketError and acted on only when the
 * operation ends. State read from other threads (profile, error text, directory, listing, transfer
 * item, busy flag) is guarded by m_sessionLock, while the target pointer has its own lock inside a
 * shared Target that posted notices keep alive.
 */
#include "ftp/FtpSession.h"

#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Trace.h"

#include <chrono>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace korv {
namespace {

// Operations run a little below the main thread, as background work should.
void LowerThreadPriority() {
    // Takes the kernel id of the calling thread, so that on Linux the priority change below
    // applies to this worker thread alone rather than to the whole process.
    const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
    // getpriority can return -1 as a real nice value, so errno is cleared first and checked
    // afterwards to tell a failure from that result.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    // The nice value rises by 2 and stops at 19, the lowest priority: 0 becomes 2 and 18 becomes
    // 19. If reading the priority fails, nothing changes.
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::min(current + 2, 19));
}

// Looks up the "ftp" TCP service in the system's services database and returns its port in host
// byte order, or 0 when the lookup fails or finds no entry.
int ServicePort() {
    // getservbyname is not thread-safe; the reentrant form is.
    servent entry{};
    servent* found = nullptr;
    // Scratch space that getservbyname_r fills with the entry's strings; `found` stays null when
    // no entry is returned.
    char buffer[1024];
    if (::getservbyname_r("ftp", "tcp", &entry, buffer, sizeof(buffer), &found) == 0 && found)
        return ntohs(static_cast<uint16_t>(found->s_port));
    return 0;
}

} // namespace

// Splits at the last slash: "a/b/c.txt" gives directory "a/b" and name "c.txt", "x" gives no
// directory and name "x", and "dir/" gives directory "dir" with an empty name.
FtpPathParts SplitFtpPath(const std::string& path) {
    FtpPathParts parts;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parts.name = path;
        return parts;
    }
    // "/x" is x in the root, not in the login folder.
    parts.directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    parts.name = path.substr(slash + 1);
    return parts;
}

// Copies the characters after the first quote up to the next lone quote, turning each doubled
// quote into one: the reply 257 "/a""b" is current yields /a"b. `directory` is cleared first, so
// it is empty whenever false is returned.
bool ParsePwdReply(const std::string& reply, std::string& directory) {
    directory.clear();
    size_t i = reply.find('"');
    if (i == std::string::npos)
        return false;
    for (++i; i < reply.size(); ++i) {
        if (reply[i] == '"') {
            // A quote followed by another quote is an escaped quote; skipping the second one keeps
            // it from closing the name.
            if (i + 1 < reply.size() && reply[i + 1] == '"') {
                directory += '"';
                ++i;
                continue;
            }
            return true;
        }
        directory += reply[i];
    }
    // No closing quote: not a name.
    directory.clear();
    return false;
}

// Settings go through SetSettings so that the socket layer gets the chunk sizes, timeout and trust
// file from the start.
FtpSession::FtpSession(int id, const FtpSettings& settings) : m_id(id) {
    SetSettings(settings);
}

FtpSession::~FtpSession() = default;

void FtpSession::SetSettings(const FtpSettings& settings) {
    m_settings = settings;
    // A chunk size the socket layer refuses is replaced in m_settings by the size it reports
    // keeping, so Settings() shows what is in use.
    if (!SetReceiveChunk(settings.receiveChunk))
        m_settings.receiveChunk = ReceiveChunk();
    if (!SetSendChunk(settings.sendChunk))
        m_settings.sendChunk = SendChunk();
    SetTimeoutMs(settings.timeoutMs);
    SetTlsTrustFile(settings.tlsTrustFile);
}

void FtpSession::SetProfile(const FtpProfile& profile) {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_profile = profile;
}

FtpProfile FtpSession::Profile() const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_profile;
}

// Picks the port in this order: a profile port within 1..65535, else the "ftp" service's port,
// else the settings' default. A profile port of 0 or 70000 falls through to the next source.
int FtpSession::ServerPort() const {
    const int profilePort = Profile().port;
    if (profilePort > 0 && profilePort <= 65535)
        return profilePort;
    if (const int service = ServicePort())
        return service;
    return m_settings.defaultPort;
}

// Changed under the Target's own lock, so a posted notice running on the main thread sees either
// the old target and value or the new pair, never a mix.
void FtpSession::SetTarget(FtpNotifyTarget* target, intptr_t userValue) {
    std::lock_guard<std::mutex> lock(m_target->lock);
    m_target->target = target;
    m_target->userValue = userValue;
}

std::string FtpSession::ErrorText() const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_errorText;
}

std::string FtpSession::CurrentDirectory() const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_currentDirectory;
}

std::string FtpSession::LoginMessage() const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_loginMessage;
}

std::vector<FtpDirEntry> FtpSession::DirList() const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_dirList;
}

// Moves the item out rather than copying it, so downloaded data is handed over without a second
// copy.
FtpTransferItem FtpSession::TakeTransferItem() {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return std::move(m_item);
}

void FtpSession::SetErrorText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_errorText = text;
}

// Joins lines with CRLF, and the first line added to empty text gets no leading break: adding "A"
// then "B" gives "A\r\nB".
void FtpSession::AddErrorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    if (!m_errorText.empty())
        m_errorText += "\r\n";
    m_errorText += line;
}

// ---- Notifications ------------------------------------------------------------------------------

void FtpSession::Notify(int code) {
    // The posted task holds its own reference to the Target, so it stays valid even if the session
    // is destroyed before the main thread runs it. The target is read when the task runs, so
    // clearing it with SetTarget(nullptr, 0) silences notices already queued.
    std::shared_ptr<Target> target = m_target;
    MainDispatcher().Post([target, code] {
        std::lock_guard<std::mutex> lock(target->lock);
        if (target->target)
            target->target->OnFtpNotify(code, target->userValue);
    });
}

// Maps socket-layer states to notice codes. Resolving, socket-made and connecting pass through as
// their own values, connected is reported as kFtpConnecting, closing and closed get their FTP
// codes, and no other state is reported.
void FtpSession::OnState(State state) {
    switch (state) {
    case kStateResolving:
    case kStateSocketMade:
    case kStateConnecting:
        Notify(state);
        break;
    case kStateConnected:
        Notify(kFtpConnecting);
        break;
    case kStateClosing:
        Notify(kFtpClosing);
        break;
    case kStateClosed:
        Notify(kFtpClosed);
        break;
    default:
        break;
    }
}

void FtpSession::OnSocketError(int code) {
    // The connection is closed, and the error told, when the operation ends: the socket layer
    // may still be using the descriptor.
    if (!m_errorReportsDisabled)
        m_pendingSocketError = code;
}

// Reads and clears the pending code first, so a second call in the same operation does nothing.
// When a code is pending, the socket closes, the session counts as logged out, and the target's
// OnFtpSocketError gets the code on the main thread.
void FtpSession::FlushSocketError() {
    const int code = m_pendingSocketError;
    m_pendingSocketError = 0;
    if (!code)
        return;
    CloseSocket();
    m_loggedIn = false;
    std::shared_ptr<Target> target = m_target;
    MainDispatcher().Post([target, code] {
        std::lock_guard<std::mutex> lock(target->lock);
        if (target->target)
            target->target->OnFtpSocketError(code, target->userValue);
    });
}

void FtpSession::OnProgress(int64_t bytes) {
    std::shared_ptr<Target> target = m_target;
    MainDispatcher().Post([target, bytes] {
        std::lock_guard<std::mutex> lock(target->lock);
        if (target->target)
            target->target->OnFtpProgress(bytes, target->userValue);
    });
}

// ---- Threads ------------------------------------------------------------------------------------

bool FtpSession::Start(int finishedCode, std::function<void(FtpSession&)> work) {
    {
        // The check and the set of m_busy happen under one lock, so when two callers race, only
        // one starts a worker and the other gets false.
        std::lock_guard<std::mutex> lock(m_sessionLock);
        if (m_busy)
            return false;
        m_busy = true;
    }
    // shared_from_this needs the session to be owned by a shared_ptr already, as the pool's
    // make_shared does. The thread's copy keeps the session alive until the work ends, even if the
    // pool drops it.
    std::shared_ptr<FtpSession> self = shared_from_this();
    try {
        // The thread is detached, so nothing joins it; m_busy and WaitIdle are how others learn
        // that it has ended.
        std::thread([self, finishedCode, work = std::move(work)] {
            LowerThreadPriority();
            work(*self);
            // Socket errors are flushed before the finished code, so their notice is posted ahead
            // of it.
            self->FlushSocketError();
            self->Notify(finishedCode);
            {
                std::lock_guard<std::mutex> lock(self->m_sessionLock);
                // Busy is cleared only after the finished code is posted, so once WaitIdle returns
                // true that notice is already queued.
                self->m_busy = false;
            }
            self->m_idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_sessionLock);
        m_busy = false;
        m_errorText = "No thread could be started for the FTP session.";
        return false;
    }
    return true;
}

bool FtpSession::IsBusy() const {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_busy;
}

// The predicate makes spurious wakeups harmless and returns true at once when nothing runs; a
// timeout of 0 just checks the flag.
bool FtpSession::WaitIdle(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_sessionLock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_busy; });
}

// Busy is checked before the profile and target are touched, so a running operation keeps the ones
// it started with; Start checks again under the lock.
bool FtpSession::Connect(const FtpProfile& profile, FtpNotifyTarget* target, intptr_t userValue) {
    if (IsBusy())
        return false;
    SetProfile(profile);
    SetTarget(target, userValue);
    // A session that is already connected is left as it is and just gets kFtpConnectFinished.
    return Start(kFtpConnectFinished, [](FtpSession& s) {
        if (!s.IsConnected())
            s.DoConnect();
    });
}

bool FtpSession::ChangeDir(const std::string& path) {
    // Like the operations below, the work does nothing when the session is not connected, yet the
    // finished code is still posted.
    return Start(kFtpChangeDirFinished, [path](FtpSession& s) {
        if (s.IsConnected())
            s.DoChangeDir(path);
    });
}

bool FtpSession::GetWorkingDir() {
    return Start(kFtpCwdFinished, [](FtpSession& s) {
        if (s.IsConnected())
            s.DoGetWorkingDir();
    });
}

bool FtpSession::ListDir() {
    return Start(kFtpListFinished, [](FtpSession& s) {
        if (s.IsConnected())
            s.DoListDir();
    });
}

bool FtpSession::SiteCommand(const std::string& text) {
    return Start(kFtpSiteFinished, [text](FtpSession& s) {
        if (s.IsConnected())
            s.DoSiteCommand(text);
    });
}

bool FtpSession::MakeDir(const std::string& name) {
    return Start(kFtpEditFinished, [name](FtpSession& s) {
        if (s.IsConnected())
            s.DoMakeDir(name);
    });
}

bool FtpSession::Rename(const std::string& from, const std::string& to) {
    return Start(kFtpEditFinished, [from, to](FtpSession& s) {
        if (s.IsConnected())
            s.DoRename(from, to);
    });
}

bool FtpSession::Remove(const std::vector<std::string>& files, const std::vector<std::string>& directories) {
    return Start(kFtpEditFinished, [files, directories](FtpSession& s) {
        if (s.IsConnected())
            s.DoRemove(files, directories);
    });
}

bool FtpSession::Transfer(FtpTransferItem item, FtpNotifyTarget* target, intptr_t userValue) {
    if (IsBusy())
        return false;
    SetProfile(item.profile);
    SetTarget(target, userValue);
    {
        std::lock_guard<std::mutex> lock(m_sessionLock);
        m_item = std::move(item);
    }
    // Cleared before the thread starts, so TransferSucceeded reads false until this transfer has
    // ended well.
    m_transferOk = false;
    return Start(kFtpTransferFinished, [](FtpSession& s) {
        // The item is moved to a local so the lock is not held during the transfer. It is then
        // moved back so TakeTransferItem can hand over the result.
        FtpTransferItem work;
        {
            std::lock_guard<std::mutex> lock(s.m_sessionLock);
            work = std::move(s.m_item);
        }
        s.m_transferOk = s.DoTransfer(work);
        std::lock_guard<std::mutex> lock(s.m_sessionLock);
        s.m_item = std::move(work);
    });
}

// QUIT is sent only while connected; the socket is closed and the logged-in flag cleared either
// way, on the caller's thread.
void FtpSession::Close() {
    if (IsConnected())
        Command("QUIT");
    CloseSocket();
    m_loggedIn = false;
}

// The flag stops DoConnect's retries and pauses at their next check. Clearing the target silences
// this session's notices, including those already posted.
void FtpSession::Abort() {
    m_abort = true;
    SetTarget(nullptr, 0);
}

// ---- The work -----------------------------------------------------------------------------------

bool FtpSession::DoConnect() {
    // Cleared first so that the "Attempt" lines below start a fresh error text.
    SetErrorText(std::string());
    const FtpProfile profile = Profile();
    // At least one attempt is made even when the setting is 0 or negative.
    const int retries = std::max(m_settings.retries, 1);
    // Each failed attempt is told once, in the "Attempt" lines and the site-not-found notice.
    const bool reportsWereDisabled = m_errorReportsDisabled.exchange(true);
    // A session that starts out connected skips the loop and goes straight to TLS and login.
    bool connected = IsConnected();
    for (int attempt = 1; attempt <= retries && !connected && !m_abort && !Interrupted(); ++attempt) {
        if (Open(profile.host, ServerPort())) {
            connected = true;
            break;
        }
        // Each failure adds one line: with 3 retries that all fail, the error text holds "Attempt
        // 1: ...", "Attempt 2: ..." and "Attempt 3: ..." joined by CRLF.
        AddErrorLine(StrFormat("Attempt %d: '%s'", attempt, FailureText().c_str()));
        // The last failed attempt reports the site as not found and closes the socket with no
        // pause, so retries 3 and an interval of 5000 give at most two 5-second pauses.
        if (attempt == retries) {
            Notify(kFtpSiteNotFound);
            CloseSocket();
            break;
        }
        // The pause ends early when the session is aborted or interrupted.
        const int64_t until = SteadyMs() + m_settings.intervalMs;
        // Sleeps in slices of at most 50 ms, the last one cut to the time left, so an abort or
        // interrupt is seen within about 50 ms.
        while (SteadyMs() < until && !m_abort && !Interrupted())
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(50, until - SteadyMs())));
    }
    // Reports go back to the caller's setting, so socket errors during TLS and login are recorded
    // again.
    m_errorReportsDisabled = reportsWereDisabled;
    if (!connected)
        return false;
    if (profile.tls != 0 && !ControlProtected() && !StartTls(profile.host, profile.trustedCertificate)) {
        SetErrorText(FailureText());
        // The connection is closed already, and this notice says why better than a socket error.
        m_pendingSocketError = 0;
        Notify(kFtpTlsFailed);
        return false;
    }
    // A session already logged in skips USER and PASS.
    if (!LoggedIn() && !DoLogin())
        return false;
    // Where the session starts is told to the target; a server that will not say (a PWD reply
    // without a quoted name) or a starting folder that is gone still leaves a usable connection.
    if (!profile.remoteDirectory.empty())
        DoChangeDir(profile.remoteDirectory);
    else
        DoGetWorkingDir();
    // The result reflects the state after the directory step, whose own result is ignored; a
    // socket error during that step can still make this false.
    return IsConnected() && LoggedIn();
}

bool FtpSession::DoLogin() {
    const FtpProfile profile = Profile();
    Notify(kFtpLoggingIn);
    if (profile.tls != 0 && !ControlProtected()) {
        // Never in clear what the profile asked to protect.
        SetErrorText("The connection is not protected by TLS: the password was not sent.");
        CloseSocket();
        Notify(kFtpLoginFailed);
        return false;
    }
    // Anonymous logins use the user name "anonymous" and the settings' password, whatever the
    // profile holds.
    const std::string user = profile.anonymous ? std::string("anonymous") : profile.user;
    const std::string password = profile.anonymous ? m_settings.anonymousPassword : profile.password;
    // A 230 reply to USER means logged in without a password; any other reply below 400, such as
    // 331, leads to PASS; 400 or more fails without sending the password. For example, USER 331
    // then PASS 230 succeeds, and USER 331 then PASS 530 fails.
    int code = Command("USER " + user);
    if (code < 400 && code != 230)
        code = Command("PASS " + password);
    if (code != 230) {
        const std::string failure = FailureText();
        const std::string reply = ReplyText();
        // The server's reply is preferred as the error text, with the socket layer's failure text
        // used when no reply came.
        SetErrorText(reply.empty() ? failure : reply);
        Notify(kFtpLoginFailed);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_sessionLock);
        // The login message is the reply that ended the login: the USER reply when no password was
        // needed.
        m_loginMessage = ReplyText();
    }
    // Data protection is set up only after login, and its failure closes the connection even
    // though the login worked.
    if (profile.tls != 0 && !ProtectData()) {
        SetErrorText(FailureText());
        CloseSocket();
        Notify(kFtpTlsFailed);
        return false;
    }
    m_loggedIn = true;
    Notify(kFtpLoggedIn);
    return true;
}

bool FtpSession::DoChangeDir(const std::string& path) {
    // An empty path sends CDUP to move to the parent; only a 250 reply counts as success.
    const int code = path.empty() ? Command("CDUP") : Command("CWD " + path);
    if (code != 250) {
        const std::string reply = ReplyText();
        SetErrorText(reply.empty() ? FailureText() : reply);
        // With a socket error pending, the notice sent when the operation ends reports the
        // failure, so no change-dir notice is added.
        if (!m_pendingSocketError)
            Notify(kFtpChangeDirFailed);
        return false;
    }
    // On success the directory is read back with PWD, so CurrentDirectory holds the server's name
    // for it rather than the path sent.
    return DoGetWorkingDir();
}

bool FtpSession::DoGetWorkingDir() {
    Notify(kFtpGettingCwd);
    const int code = Command("PWD");
    // Only replies of 400 and above fail here; any lower code goes on to the quoted-name parse.
    if (code >= 400) {
        SetErrorText(ReplyText().empty() ? FailureText() : ReplyText());
        return false;
    }
    std::string directory;
    const bool named = ParsePwdReply(ReplyText(), directory);
    {
        std::lock_guard<std::mutex> lock(m_sessionLock);
        // Stored even when no name was found, which leaves the current directory empty.
        m_currentDirectory = directory;
    }
    // kFtpCwdKnown is posted only for a named directory; DoConnect ignores the false result for a
    // reply without one.
    if (named)
        Notify(kFtpCwdKnown);
    return named;
}

bool FtpSession::DoListDir() {
    Notify(kFtpGettingList);
    DataOptions options;
    options.passive = Profile().passive;
    // Caps the listing read at kMaxListingBytes, which is 32 MiB.
    options.maxBytes = kMaxListingBytes;
    std::string data;
    if (!Receive("LIST", options, data)) {
        // Unlike most operations here, the socket layer's failure text is preferred, and the
        // server reply is used only when that text is empty.
        SetErrorText(FailureText().empty() ? ReplyText() : FailureText());
        return false;
    }
    FtpListing listing = ParseListing(data);
    {
        std::lock_guard<std::mutex> lock(m_sessionLock);
        // The entries replace the old listing even when the listing was not fully read, so DirList
        // shows whatever was parsed.
        m_dirList = std::move(listing.entries);
    }
    if (!listing.received) {
        SetErrorText("The server's directory listing could not be read.");
        return false;
    }
    Notify(kFtpListReceived);
    return true;
}

bool FtpSession::DoSiteCommand(const std::string& text) {
    // Only 200 counts as success; any other code, including other 2xx replies, posts
    // kFtpSiteFailed.
    if (Command("SITE " + text) != 200) {
        SetErrorText(ReplyText().empty() ? FailureText() : ReplyText());
        Notify(kFtpSiteFailed);
        return false;
    }
    return true;
}

bool FtpSession::DoMakeDir(const std::string& name) {
    bool ok = true;
    // 257 is the only success code for MKD.
    if (Command("MKD " + name) != 257) {
        SetErrorText(ReplyText().empty() ? FailureText() : ReplyText());
        Notify(kFtpMakeDirFailed);
        ok = false;
    }
    // The listing is refreshed whether or not the folder was made, as long as the connection is
    // still up.
    if (IsConnected())
        DoListDir();
    return ok;
}

bool FtpSession::DoRename(const std::string& from, const std::string& to) {
    // RNTO is sent only after RNFR is answered with 350, since && stops at the first false.
    bool ok = Command("RNFR " + from) == 350 && Command("RNTO " + to) == 250;
    if (!ok) {
        SetErrorText(ReplyText().empty() ? FailureText() : ReplyText());
        Notify(kFtpRenameFailed);
    }
    if (IsConnected())
        DoListDir();
    return ok;
}

bool FtpSession::DoRemove(const std::vector<std::string>& files,
                          const std::vector<std::string>& directories) {
    bool ok = true;
    // Cleared so the error text holds only this call's failures, one line each.
    SetErrorText(std::string());
    // Directories go before files, and a failure does not stop the rest: two refusals among five
    // names leave two lines and a false result.
    for (const std::string& directory : directories) {
        if (Command("RMD " + directory) != 250) {
            ok = false;
            AddErrorLine(ReplyText().empty() ? FailureText() : ReplyText());
        }
    }
    for (const std::string& file : files) {
        if (Command("DELE " + file) != 250) {
            ok = false;
            AddErrorLine(ReplyText().empty() ? FailureText() : ReplyText());
        }
    }
    if (IsConnected())
        DoListDir();
    return ok;
}

bool FtpSession::DoTransfer(FtpTransferItem& item) {
    const int failedCode =
        item.direction == FtpTransferItem::kDownload ? kFtpDownloadFailed : kFtpUploadFailed;
    auto fail = [&] {
        const std::string failure = FailureText();
        const std::string reply = ReplyText();
        // A refused name says so; otherwise the server's words, or the socket's.
        if (ErrorText().empty() || !failure.empty())
            SetErrorText(!failure.empty() ? failure : reply);
        Notify(failedCode);
        return false;
    };
    SetErrorText(std::string());
    // The explicit length of 3 puts the NUL into the set; a plain literal would end at it. CR, LF
    // or NUL in a name would split or cut the CRLF-ended command line.
    if (item.remotePath.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        SetErrorText("A name holding a line break cannot be sent to the server.");
        Notify(failedCode);
        return false;
    }
    // A dropped or never-made connection is made again with the item's profile; DoConnect's own
    // notices come first, then the failure code.
    if (!IsConnected() || !LoggedIn()) {
        SetProfile(item.profile);
        if (!DoConnect()) {
            Notify(failedCode);
            return false;
        }
    }
    const FtpPathParts parts = SplitFtpPath(item.remotePath);
    // Only the name is sent with RETR or STOR, after a CWD into its directory. A path without a
    // slash stays in the current directory, and "/x" goes to the root.
    if (!parts.directory.empty() && Command("CWD " + parts.directory) != 250)
        return fail();
    if (Command(item.binary ? "TYPE I" : "TYPE A") != 200)
        return fail();
    DataOptions options;
    options.passive = item.profile.passive;
    bool ok;
    if (item.direction == FtpTransferItem::kDownload) {
        options.expectedSize = item.length;
        // Text transfers may change line ends on the way; only byte-for-byte ones are counted.
        options.checkSize = item.binary;
        int64_t received = 0;
        if (item.receive) {
            // The sink counts bytes before passing them on, because with `receive` set nothing is
            // kept in item.data to measure afterwards.
            options.sink = [&item, &received](const char* bytes, size_t size, std::string& failure) {
                received += static_cast<int64_t>(size);
                return item.receive(bytes, size, failure);
            };
            options.space = item.receiveSpace;
        }
        ok = Receive("RETR " + parts.name, options, item.data);
        item.received = item.receive ? received : static_cast<int64_t>(item.data.size());
        // A failed download's partial bytes are dropped, so item.data is empty whenever the
        // transfer failed.
        if (!ok)
            item.data.clear();
    } else {
        // Uploads send item.data as it is; no expected size or size check is set for them.
        ok = Send("STOR " + parts.name, options, item.data);
    }
    if (!ok)
        return fail();
    Notify(kFtpTransferCompleted);
    return true;
}

} // namespace korv
