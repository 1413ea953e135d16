// Replaces a file's content so that a failure at any point leaves the file as it was: the new
// bytes go to a temporary file in the same folder, are flushed to the disk and renamed over the
// target, which keeps its permission bits (and owner, where allowed). A symbolic link stays a
// link: the file it points to is the one replaced. Where a new file cannot take the old one's
// place (a file with several hard links, a folder that does not let us create files, an owner
// we cannot give the new file), the file is overwritten in place after the room for the new
// content has been reserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace korv {

class SafeFileWriter {
public:
    struct Options {
        // The size of the new content, when known: reserved before a write in place.
        uint64_t expectedSize = 0;
        // Non-empty: the old file is kept under this path (an older file there is replaced) once
        // the new content is safely on disk, before it takes the file's place.
        std::string backupPath;
        // The permission bits of a new file (the process's umask applies); an existing file
        // keeps its own.
        mode_t newFileMode = 0666;
    };

    SafeFileWriter() = default;
    ~SafeFileWriter(); // an uncommitted write is abandoned: the target stays as it was
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool Open(const std::string& path, const Options& options);
    bool Write(const char* data, size_t size);
    // Flushes, keeps the backup, puts the new file in place. False when the target could not be
    // replaced (it is then as it was).
    bool Commit();
    void Abandon();

    // The errno of the failure.
    int Error() const { return m_error; }
    // The backup was asked for but could not be made (the save went on).
    bool BackupFailed() const { return m_backupFailed; }
    // The file that was (or is being) replaced: the target of a link.
    const std::string& TargetPath() const { return m_target; }
    bool WritesInPlace() const { return m_inPlace; }

    // Test seam: the next operation of the given kind fails with the error, once.
    enum class Fault { None, Create, Write, Flush, Rename };
    static void InjectFault(Fault fault, int error);

private:
    bool Fail(int error);
    bool CheckFault(Fault fault);
    bool MakeBackup(bool copyOnly);
    void PlaceBackup();
    bool OpenInPlace();

    std::string m_target;
    std::string m_temp;
    std::string m_backupStage;
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_existed = false;
    bool m_backupFailed = false;
    int m_error = 0;
    uint64_t m_written = 0;
    Options m_options;
    struct stat m_original {};
};

} // namespace korv
