#include "ftp/SocketSession.h"

#include "ftp/SocketErrors.h"
#include "platform/Format.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace korv {
namespace {

// Waits are cut into slices so that an interrupt is seen even if the wake-up were missed.
constexpr int kWaitSliceMs = 200;

bool MakeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    if (a.ss_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
    return false;
}

void SetPort(sockaddr_storage& address, int port) {
    if (address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<uint16_t>(port));
}

int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "229 Entering Extended Passive Mode (|||6446|)": the port, or -1.
int EpsvPort(const std::string& reply) {
    const size_t open = reply.find('(');
    if (open == std::string::npos || open + 4 >= reply.size())
        return -1;
    const char d = reply[open + 1];
    if (reply[open + 2] != d || reply[open + 3] != d)
        return -1;
    size_t i = open + 4;
    int port = 0;
    int digits = 0;
    while (i < reply.size() && IsDigit(reply[i]) && digits < 6) {
        port = port * 10 + (reply[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= reply.size() || reply[i] != d || port < 1 || port > 65535)
        return -1;
    return port;
}

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the port, or -1.
int PasvPort(const std::string& reply) {
    size_t i = 4;
    while (i < reply.size() && !IsDigit(reply[i]))
        ++i;
    int values[6];
    for (int n = 0; n < 6; ++n) {
        int value = 0, digits = 0;
        while (i < reply.size() && IsDigit(reply[i]) && digits < 4) {
            value = value * 10 + (reply[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || value > 255)
            return -1;
        values[n] = value;
        if (n < 5) {
            if (i >= reply.size() || reply[i] != ',')
                return -1;
            ++i;
        }
    }
    const int port = values[4] * 256 + values[5];
    return port > 0 ? port : -1;
}

} // namespace

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SocketSession::SocketSession() = default;

SocketSession::~SocketSession() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (int* fd : {&m_control, &m_dataListen, &m_data}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool SocketSession::SetReceiveChunk(int bytes) {
    if (bytes <= 0)
        return false;
    m_receiveChunk = bytes;
    return true;
}

bool SocketSession::SetSendChunk(int bytes) {
    if (bytes <= 0)
        return false;
    m_sendChunk = bytes;
    return true;
}

void SocketSession::SetState(State state) {
    m_state = state;
    OnState(state);
}

void SocketSession::Fail(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failure = text;
}

void SocketSession::SocketFailed(int code, const std::string& text) {
    m_socketError = code;
    Fail(text.empty() ? SocketErrorText(code) : text);
    OnSocketError(code);
}

std::string SocketSession::FailureText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_failure;
}

std::string SocketSession::ReplyText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_replyText;
}

bool SocketSession::IsConnected() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_control >= 0 && m_state >= kStateConnected && m_state <= kStateReplyRead;
}

void SocketSession::SetFd(int& slot, int fd) {
    std::lock_guard<std::mutex> lock(m_lock);
    slot = fd;
}

void SocketSession::CloseFd(int& slot) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (slot >= 0)
        ::close(slot);
    slot = -1;
}

void SocketSession::CloseSocket() {
    const bool open = [this] {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_control >= 0;
    }();
    if (open)
        SetState(kStateClosing);
    m_dataTls.reset();
    m_controlTls.reset();
    m_protectData = false;
    CloseFd(m_data);
    CloseFd(m_dataListen);
    CloseFd(m_control);
    m_received.clear();
    if (open)
        SetState(kStateClosed);
}

void SocketSession::Interrupt() {
    m_interrupted = true;
    std::lock_guard<std::mutex> lock(m_lock);
    for (int fd : {m_control, m_dataListen, m_data}) {
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
}

bool SocketSession::WaitFor(int fd, short events, int64_t deadlineMs) {
    for (;;) {
        if (m_interrupted) {
            SocketFailed(kWsaEintr);
            return false;
        }
        const int64_t left = deadlineMs - SteadyMs();
        if (left <= 0) {
            SocketFailed(kWsaEtimedout, StrFormat("The server did not answer within %d seconds",
                                                  (m_timeoutMs + 999) / 1000));
            return false;
        }
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
        if (ready > 0)
            return !m_interrupted || (SocketFailed(kWsaEintr), false);
        if (ready < 0 && errno != EINTR) {
            SocketFailed(SocketErrorFromErrno(errno));
            return false;
        }
    }
}

bool SocketSession::ConnectTo(const sockaddr* address, socklen_t length, int& fd, int64_t deadlineMs) {
    fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SocketFailed(SocketErrorFromErrno(errno));
        return false;
    }
    if (!MakeNonBlocking(fd) ||
        (::connect(fd, address, length) != 0 && errno != EINPROGRESS && errno != EINTR)) {
        SocketFailed(SocketErrorFromErrno(errno));
        ::close(fd);
        fd = -1;
        return false;
    }
    // Until connected, Interrupt can reach it through the slot the caller gives.
    if (!WaitFor(fd, POLLOUT, deadlineMs)) {
        ::close(fd);
        fd = -1;
        return false;
    }
    int error = 0;
    socklen_t size = sizeof(error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0) {
        SocketFailed(SocketErrorFromErrno(error));
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

bool SocketSession::Open(const std::string& host, int port) {
    CloseSocket();
    m_socketError = 0;
    Fail(std::string());
    if (m_interrupted) {
        SocketFailed(kWsaEintr);
        return false;
    }
    SetState(kStateResolving);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0 || !found) {
        SocketFailed(SocketErrorFromResolver(resolved, errno));
        return false;
    }
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    int fd = -1;
    bool connected = false;
    for (addrinfo* a = found; a && !connected && !m_interrupted; a = a->ai_next) {
        SetState(kStateSocketMade);
        SetState(kStateConnecting);
        if (ConnectTo(a->ai_addr, a->ai_addrlen, fd, deadline)) {
            connected = true;
            std::memcpy(&m_peer, a->ai_addr, a->ai_addrlen);
            m_peerLength = a->ai_addrlen;
        }
    }
    ::freeaddrinfo(found);
    if (!connected)
        return false;
    m_socketError = 0;
    Fail(std::string());
    SetFd(m_control, fd);
    if (m_interrupted) {
        CloseSocket();
        SocketFailed(kWsaEintr);
        return false;
    }
    const int code = ReadReply();
    if (code >= 400) {
        if (FailureText().empty())
            Fail(ReplyText());
        CloseSocket();
        return false;
    }
    SetState(kStateConnected);
    return true;
}

bool SocketSession::SendAll(int fd, TlsChannel* tls, const char* data, size_t size, int64_t deadlineMs,
                            bool dataChannel) {
    size_t sent = 0;
    while (sent < size) {
        if (m_interrupted) {
            SocketFailed(kWsaEintr);
            return false;
        }
        size_t n = 0;
        if (tls) {
            const TlsChannel::Io io = tls->Write(data + sent, size - sent, n);
            if (io != TlsChannel::Io::Done) {
                if (!WaitForTls(*tls, io, fd, deadlineMs))
                    return false;
                continue;
            }
        } else {
            const ssize_t wrote = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (wrote < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    if (!WaitFor(fd, POLLOUT, deadlineMs))
                        return false;
                    continue;
                }
                SocketFailed(SocketErrorFromErrno(errno));
                return false;
            }
            n = static_cast<size_t>(wrote);
        }
        sent += n;
        if (dataChannel) {
            // Each chunk's time-out starts when the previous one went.
            deadlineMs = SteadyMs() + m_timeoutMs;
        }
    }
    return true;
}

ssize_t SocketSession::ReceiveSome(int fd, TlsChannel* tls, char* buffer, size_t size, int64_t deadlineMs) {
    for (;;) {
        if (m_interrupted) {
            SocketFailed(kWsaEintr);
            return -1;
        }
        // The bytes usually wait already (and TLS may hold some decrypted): ask first, and wait
        // (with the time-out) only when there are none, so that a chunk costs one call.
        if (tls) {
            size_t n = 0;
            const TlsChannel::Io io = tls->Read(buffer, size, n);
            if (io == TlsChannel::Io::Done)
                return static_cast<ssize_t>(n);
            if (io == TlsChannel::Io::Closed)
                return 0;
            if (!WaitForTls(*tls, io, fd, deadlineMs))
                return -1;
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n >= 0)
            return n;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            SocketFailed(SocketErrorFromErrno(errno));
            return -1;
        }
        if (!WaitFor(fd, POLLIN, deadlineMs))
            return -1;
    }
}

bool SocketSession::WaitForTls(TlsChannel& tls, TlsChannel::Io io, int fd, int64_t deadlineMs) {
    switch (io) {
    case TlsChannel::Io::WantRead:
        return WaitFor(fd, POLLIN, deadlineMs);
    case TlsChannel::Io::WantWrite:
        return WaitFor(fd, POLLOUT, deadlineMs);
    case TlsChannel::Io::Closed:
        SocketFailed(kWsaEconnreset, "The server closed the connection.");
        return false;
    default:
        SocketFailed(kWsaEconnaborted, "TLS failed: " + tls.ErrorText());
        return false;
    }
}

bool SocketSession::Handshake(TlsChannel& tls, int fd, int64_t deadlineMs) {
    for (;;) {
        if (m_interrupted) {
            SocketFailed(kWsaEintr);
            return false;
        }
        const TlsChannel::Io io = tls.Handshake();
        if (io == TlsChannel::Io::Done)
            return true;
        if (!WaitForTls(tls, io, fd, deadlineMs))
            return false;
    }
}

bool SocketSession::StartTls(const std::string& host, const std::string& acceptedFingerprint) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_rejectedCertificate = TlsCertificate();
        m_serverCertificate = TlsCertificate();
    }
    m_protectData = false;
    auto refuse = [this](const std::string& text) {
        if (FailureText().empty() || !text.empty())
            Fail(text);
        CloseSocket();
        return false;
    };
    if (!m_tlsContext) {
        auto context = std::make_unique<TlsContext>();
        std::string error;
        if (!context->Init(m_tlsTrustFile, error))
            return refuse(error);
        m_tlsContext = std::move(context);
    }
    const int code = Command("AUTH TLS");
    if (code != 234) {
        const std::string reply = ReplyText();
        return refuse(
            code == kNoReply && !FailureText().empty()
                ? std::string()
                : StrFormat("The server does not offer FTP over TLS: '%s'. The connection was closed "
                            "and the password was not sent.",
                            reply.c_str()));
    }
    // Anything after the 234 came before the handshake, in clear: it is not the server's word.
    if (!m_received.empty())
        return refuse("The server sent more than its answer to AUTH TLS; the connection was closed.");
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fd = m_control;
    }
    auto tls = std::make_unique<TlsChannel>();
    if (!tls->Begin(*m_tlsContext, fd, host, false))
        return refuse(tls->ErrorText());
    if (!Handshake(*tls, fd, SteadyMs() + m_timeoutMs))
        return refuse(std::string());
    TlsCertificate certificate = tls->PeerCertificate();
    std::string accepted = acceptedFingerprint;
    for (char& c : accepted)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
    if (certificate.fingerprint.empty() ||
        (!certificate.problem.empty() && certificate.fingerprint != accepted)) {
        const std::string problem = certificate.problem;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_rejectedCertificate = std::move(certificate);
        }
        return refuse(StrFormat("The server's certificate is not trusted: %s.", problem.c_str()));
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_serverCertificate = std::move(certificate);
    }
    m_tlsHost = host;
    m_controlTls = std::move(tls);
    return true;
}

bool SocketSession::ProtectData() {
    if (!m_controlTls) {
        Fail("The control connection is not protected.");
        return false;
    }
    if (Command("PBSZ 0") != 200 || Command("PROT P") != 200) {
        if (FailureText().empty())
            Fail("The server will not protect the data connections: '" + ReplyText() + "'");
        return false;
    }
    m_protectData = true;
    return true;
}

TlsCertificate SocketSession::RejectedCertificate() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_rejectedCertificate;
}

TlsCertificate SocketSession::ServerCertificate() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_serverCertificate;
}

bool SocketSession::ProtectDataChannel(int dataFd) {
    auto tls = std::make_unique<TlsChannel>();
    m_sessionsBeforeData = m_tlsContext ? m_tlsContext->SessionsReceived() : 0;
    if (!m_tlsContext || !tls->Begin(*m_tlsContext, dataFd, m_tlsHost, true)) {
        Fail(tls->ErrorText());
        return false;
    }
    if (!Handshake(*tls, dataFd, SteadyMs() + m_timeoutMs))
        return false;
    // The data must come from the server the control connection checked.
    if (tls->PeerCertificate().fingerprint != ServerCertificate().fingerprint) {
        Fail("The data connection's certificate is not the server's.");
        return false;
    }
    m_dataTls = std::move(tls);
    return true;
}

void SocketSession::EndDataTls(int dataFd) {
    if (m_dataTls) {
        // A server may let a TLS 1.3 session be resumed once: the ticket this connection brought
        // is the next data connection's, so it is read before the end (a download has read it
        // with the data).
        // Only a connection that resumed shows the server hands out tickets; the wait is short,
        // as the ticket follows the handshake at once.
        const int64_t ticketDeadline = SteadyMs() + std::min(m_timeoutMs, 250);
        while (m_dataTls->IsTls13() && m_dataTls->SessionReused() &&
               m_tlsContext->SessionsReceived() == m_sessionsBeforeData && SteadyMs() < ticketDeadline) {
            pollfd p{dataFd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                m_dataTls->ReadPending();
        }
        // The closing alert ends the connection cleanly: an upload ended here, not cut short,
        // and a server drops the session of a connection that ends without it.
        const int64_t deadline = SteadyMs() + m_timeoutMs;
        for (;;) {
            const TlsChannel::Io io = m_dataTls->Shutdown();
            if (io != TlsChannel::Io::WantRead && io != TlsChannel::Io::WantWrite)
                break;
            if (!WaitFor(dataFd, io == TlsChannel::Io::WantRead ? POLLIN : POLLOUT, deadline))
                break;
        }
    }
    m_dataTls.reset();
}

int SocketSession::Command(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_replyText.clear();
    }
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        Fail("A name holding a line break cannot be sent to the server.");
        return kNoReply;
    }
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fd = m_control;
    }
    if (fd < 0) {
        SocketFailed(kWsaEnotconn);
        return kNoReply;
    }
    SetState(kStateSending);
    const std::string wire = line + "\r\n";
    if (!SendAll(fd, m_controlTls.get(), wire.data(), wire.size(), SteadyMs() + m_timeoutMs, false))
        return kNoReply;
    SetState(kStateSent);
    return ReadReply();
}

bool SocketSession::ReadLine(std::string& line, int64_t deadlineMs) {
    for (;;) {
        // Servers end lines with CR LF; a bare LF is taken as an end too.
        const size_t end = m_received.find('\n');
        if (end != std::string::npos) {
            if (end > kMaxReplyLine) {
                Fail("The server's reply has a line too long to be a reply.");
                return false;
            }
            line.assign(m_received, 0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_received.erase(0, end + 1);
            return true;
        }
        if (m_received.size() > kMaxReplyLine) {
            Fail("The server's reply has a line too long to be a reply.");
            return false;
        }
        int fd;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            fd = m_control;
        }
        if (fd < 0) {
            SocketFailed(kWsaEnotconn);
            return false;
        }
        char chunk[4096];
        const ssize_t n = ReceiveSome(fd, m_controlTls.get(), chunk, sizeof(chunk), deadlineMs);
        if (n < 0)
            return false;
        if (n == 0) {
            SocketFailed(kWsaEconnreset, "The server closed the connection.");
            return false;
        }
        m_received.append(chunk, static_cast<size_t>(n));
    }
}

int SocketSession::ReadReply() {
    SetState(kStateReading);
    // The whole reply must come within the time-out: a reply that never ends, ends.
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    std::string text;
    int code = -1;
    int lines = 0;
    for (;;) {
        std::string line;
        if (!ReadLine(line, deadline)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_replyText = text;
            return kNoReply;
        }
        ++lines;
        if (text.size() + line.size() + 2 > kMaxReplyText || lines > kMaxReplyLines) {
            Fail("The server's reply is too long.");
            return kNoReply;
        }
        if (!text.empty())
            text += "\r\n";
        text += line;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_replyText = text;
        }
        const bool coded = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
        if (code < 0) {
            if (line.size() < 4) {
                Fail(StrFormat("The server's reply is too short: '%s'", line.c_str()));
                return kNoReply;
            }
            if (!coded) {
                Fail(StrFormat("The server's reply has no reply code: '%s'", line.c_str()));
                return kNoReply;
            }
            code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
            if (line[3] != '-')
                break;
            continue;
        }
        // The lines between the first and the last of a multi-line reply are free text.
        if (coded && line.size() >= 4 && line[3] == ' ' &&
            (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') == code)
            break;
    }
    SetState(kStateReplyRead);
    return code;
}

bool SocketSession::OpenDataChannel(const DataOptions& options, int& listenFd, int& dataFd) {
    listenFd = dataFd = -1;
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    if (options.passive) {
        int port = -1;
        int code = Command("EPSV");
        if (code == 229)
            port = EpsvPort(ReplyText());
        if (port < 0 && code != kNoReply && m_peer.ss_family == AF_INET) {
            code = Command("PASV");
            if (code == 227)
                port = PasvPort(ReplyText());
        }
        if (port < 0) {
            if (FailureText().empty())
                Fail(ReplyText().empty() ? std::string("The server offers no passive data connection.")
                                         : ReplyText());
            return false;
        }
        // The data connection goes to the host of the control connection, whatever address a
        // PASV reply names (a server behind NAT names its private one).
        sockaddr_storage address = m_peer;
        SetPort(address, port);
        int fd = -1;
        if (!ConnectTo(reinterpret_cast<sockaddr*>(&address), m_peerLength, fd, deadline))
            return false;
        SetFd(m_data, fd);
        dataFd = fd;
        return true;
    }

    int control;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        control = m_control;
    }
    sockaddr_storage local{};
    socklen_t localLength = sizeof(local);
    if (::getsockname(control, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
        SocketFailed(SocketErrorFromErrno(errno));
        return false;
    }
    SetPort(local, 0);
    const int fd = ::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SocketFailed(SocketErrorFromErrno(errno));
        return false;
    }
    SetFd(m_dataListen, fd);
    listenFd = fd;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), localLength) != 0 || ::listen(fd, 1) != 0 ||
        !MakeNonBlocking(fd)) {
        SocketFailed(SocketErrorFromErrno(errno));
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        SocketFailed(SocketErrorFromErrno(errno));
        return false;
    }
    const int port = PortOf(bound);
    std::string command;
    if (local.ss_family == AF_INET) {
        const auto* bytes =
            reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in&>(local).sin_addr);
        command = StrFormat("PORT %d,%d,%d,%d,%d,%d", bytes[0], bytes[1], bytes[2], bytes[3], port >> 8,
                            port & 255);
    } else {
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(local).sin6_addr, text, sizeof(text));
        command = StrFormat("EPRT |2|%s|%d|", text, port);
    }
    if (Command(command) != 200) {
        if (FailureText().empty())
            Fail(ReplyText());
        return false;
    }
    return true;
}

bool SocketSession::AcceptFromPeer(int listenFd, int& dataFd, int64_t deadlineMs) {
    for (;;) {
        if (!WaitFor(listenFd, POLLIN, deadlineMs)) {
            if (m_socketError == kWsaEtimedout)
                Fail("The server did not open the data connection.");
            return false;
        }
        sockaddr_storage from{};
        socklen_t fromLength = sizeof(from);
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            SocketFailed(SocketErrorFromErrno(errno));
            return false;
        }
        // Only the server we talk to may bring the data; anyone else is turned away.
        if (!SameHost(from, m_peer)) {
            ::close(fd);
            continue;
        }
        if (!MakeNonBlocking(fd)) {
            ::close(fd);
            SocketFailed(SocketErrorFromErrno(errno));
            return false;
        }
        SetFd(m_data, fd);
        dataFd = fd;
        return true;
    }
}

void SocketSession::Progress(int64_t total, bool last) {
    const int64_t now = SteadyMs();
    if (last || now - m_lastProgressMs >= kProgressIntervalMs) {
        m_lastProgressMs = now;
        OnProgress(total);
    }
}

bool SocketSession::Transfer(const std::string& command, const DataOptions& options, std::string* received,
                             const std::string* sending) {
    int listenFd = -1, dataFd = -1;
    auto cleanUp = [this] {
        m_dataTls.reset();
        CloseFd(m_data);
        CloseFd(m_dataListen);
    };
    if (!OpenDataChannel(options, listenFd, dataFd)) {
        cleanUp();
        return false;
    }
    const int code = Command(command);
    if (code >= 400 || code < 100) {
        if (FailureText().empty())
            Fail(ReplyText());
        cleanUp();
        return false;
    }
    const std::string opening = ReplyText();
    if (dataFd < 0 && !AcceptFromPeer(listenFd, dataFd, SteadyMs() + m_timeoutMs)) {
        cleanUp();
        return false;
    }
    CloseFd(m_dataListen);
    if (m_protectData && !ProtectDataChannel(dataFd)) {
        cleanUp();
        return false;
    }

    // The size the server announces: the caller's (from a listing), or the opening reply's
    // "150 Opening BINARY mode data connection for name (1234 bytes)."
    int64_t expected = options.expectedSize;
    if (expected < 0) {
        const size_t open = opening.rfind('(');
        if (open != std::string::npos && opening.find(" bytes)", open) != std::string::npos)
            expected = std::strtoll(opening.c_str() + open + 1, nullptr, 10);
    }

    int64_t total = 0;
    m_lastProgressMs = 0;
    if (received) {
        received->clear();
        // Reserved address space costs nothing until it is written, and one block spares the
        // copies of growing; a size claimed beyond the bound is not believed up front.
        if (expected > 0 && !options.sink)
            received->reserve(static_cast<size_t>(std::min(expected, kMaxReservation)));
        const size_t chunkSize = std::max(static_cast<size_t>(m_receiveChunk), kLeastReceive);
        std::unique_ptr<char[]> chunk(new char[chunkSize]);
        std::string refusal;
        for (;;) {
            // Straight into the sink's own memory where it offers some: one copy fewer.
            std::pair<char*, size_t> into(chunk.get(), chunkSize);
            if (options.sink && options.space) {
                const std::pair<char*, size_t> offered = options.space();
                if (offered.first && offered.second > 0)
                    into = offered;
            }
            const ssize_t n =
                ReceiveSome(dataFd, m_dataTls.get(), into.first, into.second, SteadyMs() + m_timeoutMs);
            if (n < 0) {
                cleanUp();
                return false;
            }
            if (n == 0)
                break;
            if (total + n > options.maxBytes) {
                Fail(StrFormat("The server sent more than %lld bytes.",
                               static_cast<long long>(options.maxBytes)));
                cleanUp();
                return false;
            }
            if (options.sink) {
                if (!options.sink(into.first, static_cast<size_t>(n), refusal)) {
                    Fail(refusal.empty() ? std::string("The download was stopped.") : refusal);
                    cleanUp();
                    return false;
                }
            } else {
                received->append(into.first, static_cast<size_t>(n));
            }
            total += n;
            Progress(total, false);
        }
    } else {
        const size_t step = static_cast<size_t>(m_sendChunk);
        for (size_t at = 0; at < sending->size(); at += step) {
            const size_t size = std::min(step, sending->size() - at);
            if (!SendAll(dataFd, m_dataTls.get(), sending->data() + at, size, SteadyMs() + m_timeoutMs,
                         true)) {
                cleanUp();
                return false;
            }
            total += static_cast<int64_t>(size);
            Progress(total, false);
        }
    }
    Progress(total, true);
    EndDataTls(dataFd);
    CloseFd(m_data);

    const int final = ReadReply();
    if (final < 200 || final >= 300) {
        if (FailureText().empty())
            Fail(ReplyText());
        return false;
    }
    if (received && options.checkSize) {
        if (expected >= 0 && expected != total) {
            Fail(StrFormat("The server announced %lld bytes but sent %lld.", static_cast<long long>(expected),
                           static_cast<long long>(total)));
            return false;
        }
    }
    return true;
}

bool SocketSession::Receive(const std::string& command, const DataOptions& options, std::string& data) {
    return Transfer(command, options, &data, nullptr);
}

bool SocketSession::Send(const std::string& command, const DataOptions& options, const std::string& data) {
    return Transfer(command, options, nullptr, &data);
}

} // namespace korv
