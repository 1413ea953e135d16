/*
 * Gives the macro preprocessor a file's whole text, either from disk or from an in-memory map,
 * behind one Exists/Read interface. The disk reader checks the opened descriptor before reading
 * and caps the size. On failure each reader leaves `content` empty and sets `error` to the
 * system's text for the reason.
 */
#include "macro/MacroFileSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

bool DiskMacroFiles::Exists(const std::string& path) const {
    struct stat info;
    // An empty path is refused without a system call; stat follows links and accepts any kind of
    // file, so a directory also exists.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool DiskMacroFiles::Read(const std::string& path, std::string& content, std::string& error) const {
    content.clear();
    // O_NONBLOCK: opening a FIFO with no writer must not wait; it is refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    int reason = 0;
    // The checks use the open descriptor, so they judge the very file that is read: a directory
    // gives EISDIR, a FIFO or device EINVAL, and more than kMaxFileSize bytes EFBIG.
    if (::fstat(fd, &info) != 0)
        reason = errno;
    else if (S_ISDIR(info.st_mode))
        reason = EISDIR;
    else if (!S_ISREG(info.st_mode))
        reason = EINVAL;
    else if (info.st_size > kMaxFileSize)
        reason = EFBIG;
    if (reason != 0) {
        error = std::strerror(reason);
        ::close(fd);
        return false;
    }
    content.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (true) {
        if (done == content.size())
            content.resize(content.size() + 4096); // the file may have grown since fstat
        const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            content.clear();
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
        // Checked after every read because the file may grow past the limit after fstat; exactly
        // kMaxFileSize bytes are still accepted.
        if (done > static_cast<size_t>(kMaxFileSize)) {
            error = std::strerror(EFBIG);
            ::close(fd);
            content.clear();
            return false;
        }
    }
    content.resize(done);
    ::close(fd);
    return true;
}

bool MemoryMacroFiles::Read(const std::string& path, std::string& content, std::string& error) const {
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        error = std::strerror(ENOENT);
        content.clear();
        return false;
    }
    content = it->second;
    return true;
}

} // namespace korv
