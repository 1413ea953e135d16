// The socket layer of an FTP session: the control connection (IPv4 or IPv6 through getaddrinfo),
// commands and their replies, and the data connection of a transfer (active, or passive with
// EPSV then PASV), in clear or protected by TLS (AUTH TLS, then PROT P for the data connections,
// which resume the control connection's TLS session). Blocking calls on the session's worker thread; every
// wait has a time-out and can be cut short from another thread (Interrupt), so nothing waits for ever.
#pragma once

#include "ftp/TlsChannel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

namespace korv {

class SocketSession {
public:
    // The control connection's progress, as the session's observers see it.
    enum State {
        kStateNone = 0,
        kStateResolving = 1,
        kStateSocketMade = 2,
        kStateConnecting = 3,
        kStateConnected = 4,
        kStateSending = 5,
        kStateSent = 6,
        kStateReading = 7,
        kStateReplyRead = 8,
        kStateClosing = 9,
        kStateClosed = 10,
    };
    // The code of a reply that could not be read (or a command that could not be sent).
    static constexpr int kNoReply = 999;
    // Bounds on what a server may send: a reply line, a whole reply, data received.
    static constexpr size_t kMaxReplyLine = 8192;
    static constexpr size_t kMaxReplyText = 64 * 1024;
    static constexpr int kMaxReplyLines = 1000;
    // A download never reserves more than this up front, whatever size it was told.
    static constexpr int64_t kMaxReservation = int64_t{256} << 20;
    // Progress is told at most this often (and once at the end).
    static constexpr int kProgressIntervalMs = 5;
    // A receive on the data connection asks for at least this much (the receive chunk when it is
    // larger): one system call per few bytes would cost more than the transfer itself.
    static constexpr size_t kLeastReceive = size_t(256) << 10;

    SocketSession();
    virtual ~SocketSession();
    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;

    // ---- Settings ---------------------------------------------------------------------------
    // Bytes per receive and per send on the data connection; 0 or less is refused (false).
    bool SetReceiveChunk(int bytes);
    bool SetSendChunk(int bytes);
    int ReceiveChunk() const { return m_receiveChunk; }
    int SendChunk() const { return m_sendChunk; }
    // Every connect, reply read, accept, receive and send waits at most this long.
    void SetTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : 1; }
    int TimeoutMs() const { return m_timeoutMs; }

    // ---- The control connection -------------------------------------------------------------
    // Resolves the host, connects to the first of its addresses that answers and reads the
    // greeting (400 or more fails). False with SocketError() and ErrorText() set.
    bool Open(const std::string& host, int port);
    bool IsConnected() const;
    // Sends "line\r\n" and reads the reply: its code, or kNoReply. A line holding CR, LF or NUL
    // is refused without sending anything.
    int Command(const std::string& line);
    // Reads one reply (all its lines) into ReplyText().
    int ReadReply();
    // Closes the connection (no QUIT).
    void CloseSocket();
    // From any thread: makes a blocked call return at once (and every later one fail).
    void Interrupt();
    bool Interrupted() const { return m_interrupted; }

    std::string ReplyText() const;
    // The last socket error (a Windows Sockets code), 0 when none.
    int SocketError() const { return m_socketError; }
    // What went wrong, for the user: a socket error's text or the protocol fault.
    std::string FailureText() const;
    State GetState() const { return m_state; }

    // ---- TLS --------------------------------------------------------------------------------
    // A file of certificates trusted besides the system's ("" for the system's only).
    void SetTlsTrustFile(const std::string& path) { m_tlsTrustFile = path; }
    // AUTH TLS on the open control connection, then the handshake. The certificate must be
    // vouched for by the trusted certificates and name `host`, or have the SHA-256 fingerprint
    // `acceptedFingerprint` (one the user chose to trust). False, with the control connection
    // closed, when the server refuses, the handshake fails or the certificate is not trusted
    // (RejectedCertificate then says which).
    bool StartTls(const std::string& host, const std::string& acceptedFingerprint);
    bool ControlProtected() const { return m_controlTls != nullptr; }
    // PBSZ 0 and PROT P: from now on data connections go through TLS too.
    bool ProtectData();
    bool DataProtected() const { return m_protectData; }
    // The certificate the last StartTls refused (its fingerprint empty when none was refused).
    TlsCertificate RejectedCertificate() const;
    // The certificate of the protected control connection.
    TlsCertificate ServerCertificate() const;

    // ---- Data connections -------------------------------------------------------------------
    struct DataOptions {
        bool passive = false;
        // Downloads: the size the server gave, or -1; the reservation is bounded.
        int64_t expectedSize = -1;
        // Downloads: more than this many bytes fails.
        int64_t maxBytes = INT64_MAX;
        // Downloads: a byte count that differs from a known expected size fails.
        bool checkSize = false;
        // Downloads: when set, the bytes go to it as they arrive (on the calling thread) instead
        // of into the string; it answers false, with the reason in `failure`, to stop the
        // transfer.
        std::function<bool(const char* data, size_t size, std::string& failure)> sink;
        // With a sink: where to receive the next bytes (then given to the sink at that address),
        // or empty for the session's own buffer.
        std::function<std::pair<char*, size_t>()> space;
    };
    // Sends `command` (LIST, RETR name) and receives its data (into `data`, or the options'
    // sink); true when the data came whole and the final reply was a success.
    bool Receive(const std::string& command, const DataOptions& options, std::string& data);
    // Sends `command` (STOR name) and the data; true when every byte went and the final reply
    // was a success.
    bool Send(const std::string& command, const DataOptions& options, const std::string& data);

protected:
    virtual void OnState(State) {}
    // A socket error happened (already recorded).
    virtual void OnSocketError(int) {}
    // Bytes moved so far on the data connection.
    virtual void OnProgress(int64_t) {}
    // A protocol fault the user must read (already in FailureText).
    void Fail(const std::string& text);
    void SocketFailed(int code, const std::string& text = std::string());
    void SetState(State state);

private:
    bool WaitFor(int fd, short events, int64_t deadlineMs);
    bool ConnectTo(const sockaddr* address, socklen_t length, int& fd, int64_t deadlineMs);
    bool SendAll(int fd, TlsChannel* tls, const char* data, size_t size, int64_t deadlineMs,
                 bool dataChannel);
    // Some bytes from `fd` (through `tls` when given): more than 0 read, 0 when the peer closed,
    // -1 when it failed (recorded).
    ssize_t ReceiveSome(int fd, TlsChannel* tls, char* buffer, size_t size, int64_t deadlineMs);
    // Waits for what a TLS call asked of the socket; false when it failed (recorded).
    bool WaitForTls(TlsChannel& tls, TlsChannel::Io io, int fd, int64_t deadlineMs);
    bool Handshake(TlsChannel& tls, int fd, int64_t deadlineMs);
    bool ProtectDataChannel(int dataFd);
    // Ends the data connection's TLS (its session ticket taken in, the closing alert sent).
    void EndDataTls(int dataFd);
    // One line of a reply without its line end; false when none could be read.
    bool ReadLine(std::string& line, int64_t deadlineMs);
    bool OpenDataChannel(const DataOptions& options, int& listenFd, int& dataFd);
    bool AcceptFromPeer(int listenFd, int& dataFd, int64_t deadlineMs);
    bool Transfer(const std::string& command, const DataOptions& options, std::string* received,
                  const std::string* sending);
    void Progress(int64_t total, bool last);
    void SetFd(int& slot, int fd);
    void CloseFd(int& slot);

    int m_receiveChunk = 4096;
    int m_sendChunk = 4096;
    int m_timeoutMs = 30000;
    std::atomic<State> m_state{kStateNone};
    std::atomic<bool> m_interrupted{false};
    std::atomic<int> m_socketError{0};

    // Guards the descriptors (Interrupt reaches them from another thread) and the texts.
    mutable std::mutex m_lock;
    int m_control = -1;
    int m_dataListen = -1;
    int m_data = -1;
    std::string m_replyText;
    std::string m_failure;

    std::string m_received; // control bytes not yet taken as lines
    sockaddr_storage m_peer{};
    socklen_t m_peerLength = 0;
    int64_t m_lastProgressMs = 0;

    // TLS: used by the worker thread only (Interrupt reaches the sockets, not these).
    std::string m_tlsTrustFile;
    std::string m_tlsHost;
    std::unique_ptr<TlsContext> m_tlsContext;
    std::unique_ptr<TlsChannel> m_controlTls;
    std::unique_ptr<TlsChannel> m_dataTls;
    std::atomic<bool> m_protectData{false};
    int m_sessionsBeforeData = 0;
    TlsCertificate m_serverCertificate;   // guarded by m_lock
    TlsCertificate m_rejectedCertificate; // guarded by m_lock
};

// Milliseconds of a steady clock.
int64_t SteadyMs();

} // namespace korv
