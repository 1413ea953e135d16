/*
 * Saves a file with a SafeFileWriter. Open resolves links and then either writes to a new
 * temporary file beside the target or overwrites the target itself. Write appends to whichever
 * descriptor is open. Commit flushes and closes it and, for a temporary file, renames it over the
 * target and syncs the folder. A failure goes through Fail, which records the errno and calls
 * Abandon to close the descriptor and unlink the temporary and staged backup files. MakeBackup
 * stages a backup before the target changes, and PlaceBackup moves it into place afterwards.
 */
#include "document/SafeFileWriter.h"

#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korv {
namespace {

// Shared by all writers: one injected fault, used up by the first matching CheckFault in any
// instance.
SafeFileWriter::Fault g_fault = SafeFileWriter::Fault::None;
int g_faultError = 0;

mode_t CurrentUmask() {
    // Read from the process status file, because reading it through umask() would mean setting it;
    // falls back to 022 when the file or the field is missing.
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                std::fclose(status);
                // The field is written in octal.
                return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
            }
        }
        std::fclose(status);
    }
    return 022;
}

// The file a path finally names: links followed, also when the last one points to a file that
// does not exist yet (it is created there).
std::string ResolveTarget(const std::string& path) {
    std::string current = path;
    // Follows at most 40 links, then returns the last path reached.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char resolved[PATH_MAX];
        // realpath fails, for example, when the final target does not exist yet; the link is then
        // read by hand, one hop at a time.
        if (::realpath(current.c_str(), resolved))
            return resolved;
        char target[PATH_MAX];
        // readlink does not terminate its result, so the returned length builds the string.
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return current;
        const std::string next(target, static_cast<size_t>(length));
        // A relative link target is taken from the link's own folder.
        current = IsAbsolutePath(next) ? next : JoinPath(FolderPart(current), next);
    }
    return current;
}

// Loops over short writes and retries on EINTR; positioned writes advance offset and do not depend
// on the descriptor's file position.
bool WriteAll(int fd, const char* data, size_t size, off_t offset, bool positioned) {
    while (size > 0) {
        const ssize_t n = positioned ? ::pwrite(fd, data, size, offset) : ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    // Copies in 64 KiB reads; on any failure the partial copy is removed.
    char piece[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // 0 is the end of the file, and a negative value is a read error.
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, piece, static_cast<size_t>(n), 0, false)) {
            ok = false;
            break;
        }
    }
    // The sync and close run even after a failed copy, so the output descriptor is closed; ok
    // keeps any earlier failure.
    ok = ::fdatasync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

void SyncFolder(const std::string& file) {
    std::string folder = FolderPart(file);
    // An empty folder part means the current folder; errors while syncing the folder are ignored.
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SafeFileWriter::InjectFault(Fault fault, int error) {
    g_fault = fault;
    g_faultError = error;
}

bool SafeFileWriter::CheckFault(Fault fault) {
    // A fault fires once: it is reset, and errno is set so that a caller's Fail(errno) reports the
    // injected error.
    if (g_fault != fault || fault == Fault::None)
        return false;
    g_fault = Fault::None;
    errno = g_faultError;
    return true;
}

SafeFileWriter::~SafeFileWriter() {
    Abandon();
}

bool SafeFileWriter::Fail(int error) {
    // 0 is recorded as EIO, so Error() is never 0 after a failure.
    m_error = error ? error : EIO;
    Abandon();
    return false;
}

void SafeFileWriter::Abandon() {
    // Each member is cleared after use, so a second call does nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
    if (!m_backupStage.empty())
        ::unlink(m_backupStage.c_str());
    m_backupStage.clear();
}

bool SafeFileWriter::Open(const std::string& path, const Options& options) {
    // Clears any earlier attempt, so one writer can be opened again.
    Abandon();
    m_options = options;
    m_error = 0;
    m_written = 0;
    m_backupFailed = false;
    m_inPlace = false;
    m_target = ResolveTarget(path);
    // m_original keeps the old file's mode, owner, size, device and inode for the checks that
    // follow.
    m_existed = ::stat(m_target.c_str(), &m_original) == 0;
    if (m_existed && S_ISDIR(m_original.st_mode))
        return Fail(EISDIR);
    // A link to the file from elsewhere, or a device, must see the new content itself.
    if (m_existed && (m_original.st_nlink > 1 || !S_ISREG(m_original.st_mode)))
        return OpenInPlace();

    std::string folder = FolderPart(m_target);
    if (folder.empty())
        folder = ".";
    // The temporary file sits in the target's folder so the final rename stays on one filesystem;
    // the leading dot hides it, and mkostemp fills in the XXXXXX.
    std::string pattern = JoinPath(folder, "." + FileNamePart(m_target) + ".korv~XXXXXX");
    int fd = -1;
    if (!CheckFault(Fault::Create))
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A folder that refuses new files may still let the existing file be overwritten.
        if (m_existed && (error == EACCES || error == EPERM))
            return OpenInPlace();
        return Fail(error);
    }
    m_fd = fd;
    m_temp = pattern;
    const mode_t mode =
        m_existed ? (m_original.st_mode & 07777) : (options.newFileMode & ~CurrentUmask() & 0777);
    if (::fchmod(m_fd, mode) != 0)
        return Fail(errno);
    if (m_existed) {
        struct stat made;
        // Switches to an in-place write only when the new file got another owner or group and
        // fchown cannot restore the old ones.
        if (::fstat(m_fd, &made) == 0 &&
            (made.st_uid != m_original.st_uid || made.st_gid != m_original.st_gid) &&
            ::fchown(m_fd, m_original.st_uid, m_original.st_gid) != 0) {
            // The new file would change hands: overwrite the old one instead.
            Abandon();
            return OpenInPlace();
        }
        // fchown may have dropped set-id bits.
        ::fchmod(m_fd, mode);
    }
    return true;
}

bool SafeFileWriter::OpenInPlace() {
    m_inPlace = true;
    // The old content can only be kept by a copy: the file itself is about to change.
    if (!m_options.backupPath.empty() && MakeBackup(true))
        PlaceBackup();
    int fd = -1;
    if (!CheckFault(Fault::Create))
        fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    m_fd = fd;
    // Reserving the room first means a full disk is found before a byte is overwritten.
    if (S_ISREG(m_original.st_mode) && m_options.expectedSize > static_cast<uint64_t>(m_original.st_size)) {
        const int error = ::posix_fallocate(m_fd, 0, static_cast<off_t>(m_options.expectedSize));
        // Filesystems that cannot reserve space report EOPNOTSUPP or EINVAL, and the write then
        // goes on without a reservation.
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL)
            return Fail(error);
    }
    return true;
}

bool SafeFileWriter::Write(const char* data, size_t size) {
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    if (CheckFault(Fault::Write))
        return Fail(errno);
    // In place, each write goes at offset m_written from the file's start; the temporary file is
    // written in sequence.
    if (!WriteAll(m_fd, data, size, static_cast<off_t>(m_written), m_inPlace))
        return Fail(errno);
    m_written += size;
    return true;
}

bool SafeFileWriter::Commit() {
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    // An in-place write shorter than the old file would leave old bytes past m_written, so regular
    // files are cut there.
    if (m_inPlace && S_ISREG(m_original.st_mode) && ::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0)
        return Fail(errno);
    // EINVAL from fdatasync, for a descriptor that cannot be synced, does not count as a failure.
    if (CheckFault(Fault::Flush) || (::fdatasync(m_fd) != 0 && errno != EINVAL))
        return Fail(errno);
    const int fd = m_fd;
    // Cleared before close, so Abandon inside Fail does not close the descriptor a second time.
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail(errno);
    // An in-place write is done here; its backup was already placed when it was opened.
    if (m_inPlace)
        return true;
    if (!m_options.backupPath.empty())
        MakeBackup(false);
    if (CheckFault(Fault::Rename) || ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return Fail(errno);
    // Cleared so that Abandon does not unlink the file that now sits at the target.
    m_temp.clear();
    PlaceBackup();
    SyncFolder(m_target);
    return true;
}

// The old file becomes the backup: it is linked (or, where a link cannot be made, copied) under
// a staging name while it still has its own, and the staged backup replaces an older backup
// only once the new file is in place. A failed save so keeps both the file and the old backup.
bool SafeFileWriter::MakeBackup(bool copyOnly) {
    const std::string& backup = m_options.backupPath;
    // A new file or a non-regular one has nothing to back up, and that counts as success.
    if (!m_existed || !S_ISREG(m_original.st_mode))
        return true;
    // A backup path that names the file itself would cost the file.
    struct stat info;
    // Compared both by resolved path and by device and inode, which also catches other names for
    // the same file.
    if (ResolveTarget(backup) == m_target ||
        (::stat(backup.c_str(), &info) == 0 && info.st_dev == m_original.st_dev &&
         info.st_ino == m_original.st_ino)) {
        m_backupFailed = true;
        return false;
    }
    std::string stage = backup + ".korv~XXXXXX";
    const int fd = ::mkostemp(stage.data(), O_CLOEXEC);
    if (fd < 0) {
        m_backupFailed = true;
        return false;
    }
    ::close(fd);
    ::unlink(stage.c_str());
    // A link keeps the old content under the stage name without copying; an in-place write asks
    // for a copy, and a failed link also falls back to copying.
    if ((copyOnly || ::link(m_target.c_str(), stage.c_str()) != 0) &&
        !CopyFile(m_target, stage, m_original.st_mode & 0777)) {
        ::unlink(stage.c_str());
        m_backupFailed = true;
        return false;
    }
    m_backupStage = stage;
    return true;
}

void SafeFileWriter::PlaceBackup() {
    if (m_backupStage.empty())
        return;
    // rename replaces any older backup in one step; on failure the staged file is removed and the
    // older backup stays.
    if (::rename(m_backupStage.c_str(), m_options.backupPath.c_str()) != 0) {
        ::unlink(m_backupStage.c_str());
        m_backupFailed = true;
    }
    m_backupStage.clear();
}

} // namespace korv
