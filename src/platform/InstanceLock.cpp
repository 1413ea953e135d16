/*
 * Implements named locks as flock locks on files in a given folder. The open descriptor is kept by
 * InstanceLock until Release or destruction; IsEditorRunning probes the set-up lock without
 * keeping it.
 */
#include "platform/InstanceLock.h"

#include "platform/Paths.h"
#include "platform/Trace.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace korv {
namespace {

int OpenLockFile(const std::string& folder, const std::string& name) {
    std::string path = JoinPath(folder, name + ".lock");
    // O_NOFOLLOW makes the open fail when the lock path is a symbolic link.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

bool InstanceLock::Acquire(const std::string& folder, const std::string& name, bool exclusive, int waitMs) {
    Release();
    if (folder.empty())
        return false;
    int fd = OpenLockFile(folder, name);
    if (fd < 0) {
        Trace("Cannot open the lock '%s' in '%s'\n", name.c_str(), folder.c_str());
        return false;
    }
    // Non-blocking attempts repeat every 20 ms until the deadline, so a waitMs of 0 gives exactly
    // one try; any error other than contention or interruption ends the wait at once.
    int mode = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (flock(fd, mode) == 0) {
            m_fd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fd);
    return false;
}

void InstanceLock::Release() {
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        close(m_fd);
        m_fd = -1;
    }
}

bool IsEditorRunning(const std::string& folder) {
    if (folder.empty())
        return false;
    int fd = OpenLockFile(folder, kSetupLockName);
    if (fd < 0)
        return false;
    // An exclusive try fails while any editor holds the lock shared; when it succeeds, closing the
    // descriptor drops the lock again.
    bool running = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return running;
}

} // namespace korv
