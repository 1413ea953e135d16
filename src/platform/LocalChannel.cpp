/*
 * Implements the instance sockets. LocalServer binds a non-blocking Unix stream socket named after
 * the process id. FindRunningEditors probes the other sockets in the folder with a connect.
 * SendHandOver writes the encoded record, closes its writing side and waits for a one-byte answer.
 * Socket files are removed by their owner on Close, or by a later prober that finds nobody
 * listening.
 */
#include "platform/LocalChannel.h"

#include "platform/Format.h"
#include "platform/HandOver.h"
#include "platform/Paths.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace korv {
namespace {

constexpr char kSocketPrefix[] = "instance-";
constexpr char kSocketSuffix[] = ".sock";

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating zero, so a path exactly its size is refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int ConnectTo(const std::string& path, int* error) {
    sockaddr_un address;
    *error = ENAMETOOLONG;
    if (!MakeAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        *error = errno;
        close(fd);
        return -1;
    }
    *error = 0;
    return fd;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that
        // would end the process.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send of zero bytes counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool LocalServer::Listen(const std::string& folder) {
    Close();
    if (folder.empty())
        return false;
    std::string path =
        JoinPath(folder, StrFormat("%s%d%s", kSocketPrefix, static_cast<int>(getpid()), kSocketSuffix));
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        Trace("The instance socket path '%s' is too long\n", path.c_str());
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // bind fails when the file already exists, so a leftover file with this pid is removed first.
    unlink(path.c_str()); // a socket of an earlier process with our number is stale
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        Trace("Cannot listen on '%s': %s\n", path.c_str(), std::strerror(errno));
        close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void LocalServer::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_path.c_str());
        m_fd = -1;
        m_path.clear();
    }
}

// On the non-blocking listener, accept4 returns -1 with EAGAIN when no connection is waiting.
int LocalServer::Accept() {
    if (m_fd < 0)
        return -1;
    return accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

std::vector<std::string> FindRunningEditors(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The size test keeps the suffix comparison inside the name.
            if (name.rfind(kSocketPrefix, 0) == 0 && name.size() > std::strlen(kSocketSuffix) &&
                name.compare(name.size() - std::strlen(kSocketSuffix), std::string::npos, kSocketSuffix) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> running;
    std::string own = StrFormat("%s%d%s", kSocketPrefix, static_cast<int>(getpid()), kSocketSuffix);
    for (const std::string& name : names) {
        std::string path = JoinPath(folder, name);
        if (name == own)
            continue;
        int error = 0;
        int fd = ConnectTo(path, &error);
        if (fd >= 0) {
            close(fd);
            running.push_back(path);
        } else if (error == ECONNREFUSED || error == ENOENT) {
            Trace("Removing the stale instance socket '%s'\n", path.c_str());
            unlink(path.c_str());
        }
    }
    return running;
}

bool SendHandOver(const std::string& socketPath, const std::string& commandLine, int waitMs, bool* processed,
                  bool* answered) {
    if (processed)
        *processed = false;
    if (answered)
        *answered = false;
    int error = 0;
    int fd = ConnectTo(socketPath, &error);
    if (fd < 0)
        return false;
    bool sent = WriteAll(fd, EncodeHandOver(commandLine));
    if (sent) {
        // Shutting the writing side marks the end of the record for the reader before the wait for
        // its answer.
        shutdown(fd, SHUT_WR);
        pollfd wait{fd, POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            // The remaining time is recomputed on each pass, so an interrupted poll cannot stretch
            // the wait past waitMs.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            int ready = poll(&wait, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0) {
                char answer = 0;
                // A peer that closes without answering makes recv return 0, which leaves answered
                // false; any readiness ends the wait after this single read.
                if (recv(fd, &answer, 1, 0) == 1) {
                    if (processed)
                        *processed = answer == 1;
                    if (answered)
                        *answered = true;
                }
            }
            break;
        }
    }
    close(fd);
    return sent;
}

} // namespace korv
