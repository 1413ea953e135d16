// A small FTP server written for the tests, that says whatever the test tells it to: bad replies,
// short lines, replies that never end, huge listings, connections dropped half way. It serves
// one control connection on 127.0.0.1, running the test's script on a thread of its own.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korv::test {

class HostileConnection {
public:
    explicit HostileConnection(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}
    ~HostileConnection() {
        CloseData();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // False once the client has gone.
    bool Send(const std::string& text) { return SendOn(m_fd, text); }
    // The next command line without its line end; "" when the client went or the test ends.
    std::string Command() {
        for (;;) {
            const size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return line;
            }
            if (!WaitReadable(m_fd))
                return std::string();
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return std::string();
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Answers the usual commands until one starting with `until` (or with any of its words
    // joined by "|") arrives; answers that one.
    std::string ServeUntil(const std::string& until) {
        for (;;) {
            const std::string command = Command();
            if (command.empty())
                return command;
            for (size_t start = 0; start <= until.size();) {
                const size_t end = std::min(until.find('|', start), until.size());
                if (command.rfind(until.substr(start, end - start), 0) == 0)
                    return command;
                start = end + 1;
            }
            if (command.rfind("USER", 0) == 0)
                Send("331 Password please\r\n");
            else if (command.rfind("PASS", 0) == 0)
                Send("230 Welcome\r\n");
            else if (command.rfind("PWD", 0) == 0)
                Send("257 \"/\" is the current directory\r\n");
            else if (command.rfind("TYPE", 0) == 0 || command.rfind("PORT", 0) == 0 ||
                     command.rfind("EPRT", 0) == 0)
                Send("200 OK\r\n");
            else if (command.rfind("CWD", 0) == 0)
                Send("250 OK\r\n");
            else if (command.rfind("EPSV", 0) == 0)
                Send("229 Entering Extended Passive Mode (|||" + std::to_string(ListenData()) + "|)\r\n");
            else
                Send("502 Not here\r\n");
        }
    }
    // Opens the passive data listener; answers its port.
    int ListenData() {
        m_dataListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_dataListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_dataListen, 1);
        ::getsockname(m_dataListen, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // Takes the client's data connection; false when none came.
    bool AcceptData() {
        if (m_dataListen < 0 || !WaitReadable(m_dataListen))
            return false;
        m_data = ::accept(m_dataListen, nullptr, nullptr);
        return m_data >= 0;
    }
    bool SendData(const std::string& bytes) { return SendOn(m_data, bytes); }
    // Everything the client sends on the data connection until it closes it.
    std::string ReceiveData() {
        std::string bytes;
        char chunk[65536];
        while (WaitReadable(m_data)) {
            const ssize_t n = ::recv(m_data, chunk, sizeof(chunk), 0);
            if (n <= 0)
                break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }
    void CloseData() {
        if (m_data >= 0)
            ::close(m_data);
        if (m_dataListen >= 0)
            ::close(m_dataListen);
        m_data = m_dataListen = -1;
    }
    // Holds the connection open, silent, until the client goes or the test ends.
    void Silence() {
        char chunk[256];
        while (WaitReadable(m_fd) && ::recv(m_fd, chunk, sizeof(chunk), 0) > 0) {
        }
    }
    bool Stopping() const { return m_stop; }

private:
    bool SendOn(int fd, const std::string& text) {
        size_t sent = 0;
        while (sent < text.size() && !m_stop) {
            const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return sent == text.size();
    }
    bool WaitReadable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    int m_fd;
    int m_dataListen = -1;
    int m_data = -1;
    std::string m_buffer;
    const std::atomic<bool>& m_stop;
};

class HostileServer {
public:
    explicit HostileServer(std::function<void(HostileConnection&)> script) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listen, 4);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, script = std::move(script)] {
            while (!m_stop) {
                pollfd p{m_listen, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    continue;
                HostileConnection connection(fd, m_stop);
                script(connection);
            }
        });
    }
    ~HostileServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace korv::test
