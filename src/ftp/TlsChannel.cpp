/*
 * Runs client-side TLS over an already connected socket through OpenSSL. TlsContext is set up once
 * by Init, with TLS 1.2 at least, the system's trusted certificates and an optional extra file.
 * Under its mutex it keeps the newest session that any channel made from it received. Each
 * TlsChannel is prepared by Begin, which must come before its other calls, and may resume that
 * session. Handshake, Read, Write and Shutdown clear the OpenSSL error queue and errno first, then
 * turn the outcome into an Io value through Result, so the caller knows whether to wait for
 * reading or for writing.
 */
#include "ftp/TlsChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace korv {
namespace {

// Takes every queued OpenSSL error, which leaves the queue empty, and joins their texts with "; ".
// An empty string means nothing was queued.
std::string OpenSslErrors() {
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof(line));
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text;
}

// Prints the name in RFC 2253 form into a memory BIO; dropping ASN1_STRFLGS_ESC_MSB leaves bytes
// above 0x7F unescaped. A null name or a failed BIO gives an empty string.
std::string NameText(const X509_NAME* name) {
    if (!name)
        return std::string();
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return std::string();
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The memory BIO's data is not NUL-terminated, so the length is passed explicitly.
    std::string text(data ? data : "", size > 0 ? static_cast<size_t>(size) : 0);
    BIO_free(bio);
    return text;
}

// True only for a literal IPv4 or IPv6 address. The buffer is sized for IPv6, which also has room
// for IPv4's four bytes.
bool IsAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

// Puts ':' before every pair after the first and lowers the code of a–f by 32, their ASCII
// distance from A–F. An odd length leaves a single character last, so "ab12c" gives "AB:12:C".
std::string TlsFingerprintForDisplay(const std::string& fingerprint) {
    std::string shown;
    for (size_t i = 0; i < fingerprint.size(); i += 2) {
        if (i)
            shown += ':';
        for (size_t j = i; j < i + 2 && j < fingerprint.size(); ++j)
            shown += static_cast<char>(fingerprint[j] >= 'a' && fingerprint[j] <= 'f' ? fingerprint[j] - 32
                                                                                      : fingerprint[j]);
    }
    return shown;
}

// ---- TlsContext -------------------------------------------------------------------------------

TlsContext::~TlsContext() {
    if (m_context)
        SSL_CTX_free(m_context);
    if (m_newest)
        SSL_SESSION_free(m_newest);
}

// Returning 1 tells OpenSSL that this callback keeps the session's reference; the previous newest
// one is released. Returning 0 when no TlsContext is attached leaves the reference with OpenSSL.
// The context is found through the app data that Init stored.
int TlsContext::OnNewSession(SSL* ssl, SSL_SESSION* session) {
    auto* self = static_cast<TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!self)
        return 0;
    std::lock_guard<std::mutex> lock(self->m_lock);
    if (self->m_newest)
        SSL_SESSION_free(self->m_newest);
    self->m_newest = session;
    ++self->m_received;
    return 1; // the reference is ours now
}

// Takes an extra reference under the lock, so the callback cannot free the session between reading
// m_newest and handing it out.
SSL_SESSION* TlsContext::NewestSession() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_newest)
        SSL_SESSION_up_ref(m_newest);
    return m_newest;
}

int TlsContext::SessionsReceived() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

bool TlsContext::Init(const std::string& extraTrustFile, std::string& error) {
    ERR_clear_error();
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) {
        error = "TLS cannot be set up: " + OpenSslErrors();
        return false;
    }
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // The chain is checked on every handshake; the session looks at the result itself so that a
    // certificate the system does not trust can be shown to the user rather than only refused.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
    // Partial writes let SSL_write_ex report Done with fewer bytes than asked. A moving buffer
    // lets a write that is retried after WantWrite pass a different pointer.
    SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // OpenSSL keeps no sessions itself, so OnNewSession is the only place a session is kept.
    SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_set_app_data(m_context, this);
    SSL_CTX_sess_set_new_cb(m_context, &TlsContext::OnNewSession);
    if (SSL_CTX_set_default_verify_paths(m_context) != 1)
        ERR_clear_error(); // no system store: only the file below, or the user's word, can vouch
    if (!extraTrustFile.empty() &&
        SSL_CTX_load_verify_locations(m_context, extraTrustFile.c_str(), nullptr) != 1) {
        error = "The trusted certificates in '" + extraTrustFile + "' cannot be read: " + OpenSslErrors();
        return false;
    }
    return true;
}

// ---- TlsChannel -------------------------------------------------------------------------------

TlsChannel::~TlsChannel() {
    if (m_ssl)
        SSL_free(m_ssl);
}

bool TlsChannel::Begin(const TlsContext& context, int fd, const std::string& host, bool resume) {
    ERR_clear_error();
    m_ssl = SSL_new(context.Get());
    if (!m_ssl || SSL_set_fd(m_ssl, fd) != 1) {
        m_error = "TLS cannot be set up: " + OpenSslErrors();
        return false;
    }
    // A server that ends a data connection without the closing alert has still sent it all: the
    // final reply (on the protected control connection) and the byte count say whether it came whole.
    SSL_set_options(m_ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is checked against the certificate's IP entries and a name against its DNS names.
    // SNI is sent only for names, as TLS does not allow address literals there.
    const bool address = IsAddress(host);
    const int named =
        address ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) : SSL_set1_host(m_ssl, host.c_str());
    if (named != 1 || (!address && SSL_set_tlsext_host_name(m_ssl, host.c_str()) != 1)) {
        m_error = "TLS cannot be set up for '" + host + "': " + OpenSslErrors();
        return false;
    }
    if (resume) {
        // SSL_set_session takes its own reference, so the one NewestSession handed out is released
        // at once.
        if (SSL_SESSION* session = context.NewestSession()) {
            SSL_set_session(m_ssl, session);
            SSL_SESSION_free(session);
        }
    }
    SSL_set_connect_state(m_ssl);
    return true;
}

TlsChannel::Io TlsChannel::Result(int ret) {
    const int error = SSL_get_error(m_ssl, ret);
    switch (error) {
    case SSL_ERROR_WANT_READ:
        return Io::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Io::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Io::Closed;
    case SSL_ERROR_SYSCALL: {
        // errno is saved before OpenSslErrors can change it. Nothing queued and errno 0 means the
        // socket simply reached end of file, which is reported as Closed.
        const int saved = errno;
        const std::string queued = OpenSslErrors();
        if (!queued.empty())
            m_error = queued;
        else if (saved != 0)
            m_error = std::strerror(saved);
        else
            return Io::Closed; // the peer closed the socket
        return Io::Failed;
    }
    default:
        m_error = OpenSslErrors();
        if (m_error.empty())
            m_error = "TLS error " + std::to_string(error);
        return Io::Failed;
    }
}

TlsChannel::Io TlsChannel::Handshake() {
    ERR_clear_error();
    errno = 0;
    const int ret = SSL_do_handshake(m_ssl);
    if (ret == 1)
        return Io::Done;
    const Io io = Result(ret);
    return io == Io::Closed
               ? (m_error = "The server closed the connection during the TLS handshake.", Io::Failed)
               : io;
}

// Because Begin set SSL_OP_IGNORE_UNEXPECTED_EOF, a stream that ends without the closing alert
// comes back as Closed, like one that ends properly.
TlsChannel::Io TlsChannel::Read(char* buffer, size_t size, size_t& done) {
    done = 0;
    ERR_clear_error();
    errno = 0;
    const int ret = SSL_read_ex(m_ssl, buffer, size, &done);
    return ret == 1 ? Io::Done : Result(ret);
}

// With partial writes enabled, Done may come with done smaller than size.
TlsChannel::Io TlsChannel::Write(const char* data, size_t size, size_t& done) {
    done = 0;
    ERR_clear_error();
    errno = 0;
    const int ret = SSL_write_ex(m_ssl, data, size, &done);
    return ret == 1 ? Io::Done : Result(ret);
}

TlsChannel::Io TlsChannel::Shutdown() {
    ERR_clear_error();
    errno = 0;
    const int ret = SSL_shutdown(m_ssl);
    if (ret >= 0)
        return Io::Done; // our alert went; the peer's is not waited for
    return Result(ret);
}

TlsCertificate TlsChannel::PeerCertificate() const {
    TlsCertificate certificate;
    X509* peer = m_ssl ? SSL_get1_peer_certificate(m_ssl) : nullptr;
    if (!peer) {
        certificate.problem = "the server sent no certificate";
        return certificate;
    }
    certificate.subject = NameText(X509_get_subject_name(peer));
    certificate.issuer = NameText(X509_get_issuer_name(peer));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(peer, EVP_sha256(), digest, &length) == 1) {
        static const char kHex[] = "0123456789abcdef";
        for (unsigned int i = 0; i < length; ++i) {
            certificate.fingerprint += kHex[digest[i] >> 4];
            certificate.fingerprint += kHex[digest[i] & 15];
        }
    }
    // SSL_VERIFY_NONE lets the handshake finish whatever the chain check found. The result is
    // therefore read here, and it includes a hostname mismatch against the name that Begin set.
    const long verified = SSL_get_verify_result(m_ssl);
    if (verified != X509_V_OK)
        certificate.problem = X509_verify_cert_error_string(verified);
    X509_free(peer);
    return certificate;
}

// Reads and discards bytes until SSL_read_ex stops returning 1, which on a non-blocking socket
// happens once nothing more is available. Any application data read here is dropped, and whatever
// that last failed read queued is cleared.
void TlsChannel::ReadPending() {
    char scratch[256];
    size_t got = 0;
    ERR_clear_error();
    while (SSL_read_ex(m_ssl, scratch, sizeof(scratch), &got) == 1) {
    }
    ERR_clear_error();
}

bool TlsChannel::IsTls13() const {
    return m_ssl && SSL_version(m_ssl) == TLS1_3_VERSION;
}

bool TlsChannel::SessionReused() const {
    return m_ssl && SSL_session_reused(m_ssl) == 1;
}

} // namespace korv
