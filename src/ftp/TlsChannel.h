// TLS on one connected, non-blocking socket of an FTP session (its control connection or a data
// connection), through OpenSSL. The channel never waits itself: each call says whether it needs
// the socket readable or writable, and the session waits with its own time-out and interrupt.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;

namespace korv {

// The server's certificate as users are shown it.
struct TlsCertificate {
    std::string subject;
    std::string issuer;
    // SHA-256 of the certificate, lower-case hex without separators.
    std::string fingerprint;
    // Empty when the system's trusted certificates vouch for it and it names the host; otherwise
    // why not ("certificate has expired", "self-signed certificate", "hostname mismatch").
    std::string problem;
};

// "ab12cd..." as "AB:12:CD:...", the form certificate viewers show.
std::string TlsFingerprintForDisplay(const std::string& fingerprint);

// The settings every channel of a session shares: the trusted certificates (the system's, and a
// file of more when one is given) and the TLS session kept for reuse on the data connections.
// Servers may let a TLS 1.3 session be resumed only once, so the newest one any connection
// received is the one the next data connection resumes.
class TlsContext {
public:
    TlsContext() = default;
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // False with the reason when OpenSSL cannot be set up or the file cannot be read.
    bool Init(const std::string& extraTrustFile, std::string& error);
    SSL_CTX* Get() const { return m_context; }

    // The newest session received (a reference the caller frees), or null.
    SSL_SESSION* NewestSession() const;
    // How many sessions have been received so far.
    int SessionsReceived() const;

private:
    static int OnNewSession(SSL* ssl, SSL_SESSION* session);

    SSL_CTX* m_context = nullptr;
    mutable std::mutex m_lock;
    SSL_SESSION* m_newest = nullptr;
    int m_received = 0;
};

class TlsChannel {
public:
    enum class Io { Done, WantRead, WantWrite, Closed, Failed };

    TlsChannel() = default;
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Prepares the client side on `fd` for `host` (its name or address is what the certificate
    // must name); `resume`: the connection resumes the context's newest session, as servers ask
    // of data connections.
    bool Begin(const TlsContext& context, int fd, const std::string& host, bool resume);
    // Takes in what the server sent unasked (TLS 1.3 session tickets) without waiting.
    void ReadPending();
    bool IsTls13() const;
    Io Handshake();
    // `done` bytes read or written when Done; Closed when the peer ended the stream.
    Io Read(char* buffer, size_t size, size_t& done);
    Io Write(const char* data, size_t size, size_t& done);
    // Sends the closing alert (without waiting for the peer's).
    Io Shutdown();

    TlsCertificate PeerCertificate() const;
    bool SessionReused() const;
    // What failed last, for the user.
    const std::string& ErrorText() const { return m_error; }

private:
    Io Result(int ret);

    SSL* m_ssl = nullptr;
    std::string m_error;
};

} // namespace korv
