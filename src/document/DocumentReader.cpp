/*
 * Loads a document into a LineBuffer, either from a file or from bytes already in memory.
 * ReadDocumentFile checks the path with stat, rejects folders, non-regular files and files beyond
 * the memory limit, and then reads a first piece. If that piece starts with the encrypted
 * signature, the whole file is gathered into a string for LoadEncryptedBytes; otherwise each piece
 * goes to a LineSplitter and a UTF-8 validator as it arrives. ReadDocumentBytes takes the same two
 * routes for in-memory bytes, and each failure passes through Fail, which fills the result's
 * status and message.
 */
#include "document/DocumentReader.h"

#include "document/CTextDoc.h"
#include "document/EncryptedFile.h"
#include "document/LineBuffer.h"
#include "document/LineSplitter.h"
#include "platform/Format.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

// Large enough that system calls cost nothing, small enough to stay in the processor's cache
// while its lines are copied out.
constexpr size_t kPieceSize = size_t(256) << 10;

// Lets unique_ptr release memory obtained with malloc.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// Owns a descriptor and closes it on every return path; a negative value from a failed open is
// never closed.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads until `size` bytes are in or the file ends; -1 on an error (errno set).
ssize_t ReadFully(int fd, char* into, size_t size) {
    // Short reads are repeated and EINTR is retried, so a result below size means the file ended.
    // Example: asking for 4096 bytes from a 1000-byte file returns 1000 once the following read
    // returns 0.
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Finds the line that begins with field, the name with its colon, and converts the kB figure after
// it to bytes; for example, "MemAvailable:   2048 kB" gives 2097152. Returns -1 when the file
// cannot be opened or the field is absent.
long long MeminfoBytes(const char* field) {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return -1;
    char line[256];
    long long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0) {
            value = std::atoll(line + length) * 1024;
            break;
        }
    }
    std::fclose(file);
    return value;
}

// Always returns false, so every caller can end with return Fail(...).
bool Fail(DocumentReadResult& result, DocumentReadResult::Status status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    return false;
}

bool TooLarge(DocumentReadResult& result, const std::string& path, uint64_t size, uint64_t limit) {
    return Fail(result, DocumentReadResult::TooLarge,
                StrFormat("\"%s\" is too large to open: it holds %s bytes and this machine has memory for "
                          "about %s.",
                          path.c_str(), GroupDigits(static_cast<long long>(size)).c_str(),
                          GroupDigits(static_cast<long long>(limit)).c_str()));
}

bool OutOfMemory(DocumentReadResult& result, const std::string& path) {
    return Fail(result, DocumentReadResult::OutOfMemory,
                StrFormat("There is not enough memory to hold \"%s\" (or it has a line longer than 2 GB).",
                          path.c_str()));
}

bool ReadError(DocumentReadResult& result, const std::string& path, int error) {
    return Fail(result, DocumentReadResult::Unreadable,
                StrFormat("Could not read \"%s\": %s", path.c_str(), std::strerror(error)));
}

// The bytes of an encrypted file, read whole: the header checked, the passphrase asked for and
// the text decrypted; a cancelled or impossible decryption loads the bytes as they are.
bool LoadEncryptedBytes(const std::string& path, std::string& bytes, LineBuffer& buffer,
                        const DocumentReadOptions& options, DocumentReadResult& result) {
    result.encrypted = true;
    result.bytes = bytes.size();

    const EncryptedHeader header = ParseEncryptedHeader(bytes.data(), bytes.size());
    std::string plain;
    bool haveText = false;
    // With a damaged length no passphrase is asked for, and the bytes are shown as they are.
    if (header.status == EncryptedHeader::BadLength) {
        result.warning =
            StrFormat("\"%s\" is marked as encrypted by Korvanel, but the length in its header is "
                      "damaged, so it cannot be decrypted.\nIt is shown as it is on disk.",
                      path.c_str());
    } else {
        std::string passphrase;
        if (options.askPassphrase && options.askPassphrase(passphrase)) {
            // A negative declared length decrypts nothing; otherwise the payload is capped at the
            // bytes that actually follow the header. Example: declared 1000 with 600 available
            // decrypts 600.
            const size_t payload =
                header.declared < 0 ? 0 : std::min(static_cast<size_t>(header.declared), header.available);
            try {
                plain = DecryptDocumentPayload(bytes.data() + header.payloadOffset, payload, passphrase);
            } catch (const std::bad_alloc&) {
                return OutOfMemory(result, path);
            }
            haveText = true;
            result.decrypted = true;
            result.passphrase = passphrase;
            if (header.status == EncryptedHeader::Mismatch) {
                result.warning =
                    StrFormat("\"%s\" is damaged: its header gives %s bytes of encrypted text, but %s bytes "
                              "follow it.\nWhat could be read has been decrypted.",
                              path.c_str(), GroupDigits(header.declared).c_str(),
                              GroupDigits(static_cast<long long>(header.available)).c_str());
            }
        }
    }
    if (haveText) {
        // The encrypted bytes are released before the plain text is swapped in, so only one of the
        // two stays alive past this point.
        std::string().swap(bytes);
        bytes.swap(plain);
    } else {
        // Without decrypted text, keepFile stops the undecrypted bytes from being saved over the
        // file on disk without the user's say.
        result.keepFile = true;
    }
    result.validUtf8 = IsValidUtf8(bytes);
    const int type = SplitIntoLines(buffer, bytes.data(), bytes.size());
    // SplitIntoLines gives a negative value when the buffer cannot take a line; otherwise it gives
    // the line-end kind.
    if (type < 0)
        return OutOfMemory(result, path);
    result.fileType = static_cast<LineEndKind>(type);
    result.status = DocumentReadResult::Ok;
    return true;
}

// An encrypted file: the rest of it is read, the header checked, the passphrase asked for and the
// text decrypted; a cancelled or impossible decryption loads the bytes as they are.
bool ReadEncrypted(int fd, const std::string& path, std::string& bytes, LineBuffer& buffer,
                   const DocumentReadOptions& options, uint64_t limit, DocumentReadResult& result) {
    result.encrypted = true;
    try {
        // A 64 KB stack buffer is used per read, and the string collects the whole file.
        char piece[64 << 10];
        for (;;) {
            const ssize_t n = ReadFully(fd, piece, sizeof piece);
            if (n < 0)
                return ReadError(result, path, errno);
            if (n == 0)
                break;
            // The limit is checked before each append because the file may have grown since stat.
            if (bytes.size() + static_cast<size_t>(n) > limit)
                return TooLarge(result, path, bytes.size() + static_cast<size_t>(n), limit);
            bytes.append(piece, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory(result, path);
    }
    return LoadEncryptedBytes(path, bytes, buffer, options, result);
}

} // namespace

// Counts MemAvailable plus free swap; without MemAvailable it uses total physical memory, or 4 GB
// if that is unknown too. The sum is then cut to two thirds, since a file costs about 1.5 times
// its size. Example: 6 GB available and no swap give 4 GB. Dividing before multiplying avoids
// overflow at the cost of at most 2 bytes.
uint64_t LargestReadableFile() {
    long long available = MeminfoBytes("MemAvailable:");
    const long long swap = MeminfoBytes("SwapFree:");
    if (available < 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        available = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : (1LL << 32);
    }
    if (swap > 0)
        available += swap;
    return static_cast<uint64_t>(available) / 3 * 2;
}

bool ReadDocumentFile(const std::string& path, LineBuffer& buffer, const DocumentReadOptions& options,
                      DocumentReadResult& result) {
    // The result is reset first so that no field from an earlier read survives.
    result = DocumentReadResult();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Fail(result, DocumentReadResult::NotFound,
                        StrFormat("The file \"%s\" does not exist.", path.c_str()));
        return Fail(result, DocumentReadResult::Unreadable,
                    StrFormat("Could not open \"%s\": %s", path.c_str(), std::strerror(errno)));
    }
    if (S_ISDIR(info.st_mode))
        return Fail(result, DocumentReadResult::IsFolder,
                    StrFormat("\"%s\" is a folder, not a file.", path.c_str()));
    if (!S_ISREG(info.st_mode))
        return Fail(result, DocumentReadResult::NotRegular,
                    StrFormat("\"%s\" is not a file but a device, pipe or socket: it cannot be opened as a "
                              "document.",
                              path.c_str()));
    // When maxBytes is 0 the memory-based limit applies; checking st_size here refuses a large
    // file before it is opened or anything is allocated.
    const uint64_t limit = options.maxBytes ? options.maxBytes : LargestReadableFile();
    if (static_cast<uint64_t>(info.st_size) > limit)
        return TooLarge(result, path, static_cast<uint64_t>(info.st_size), limit);

    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return Fail(result, DocumentReadResult::Unreadable,
                    StrFormat("Could not open \"%s\": %s", path.c_str(), std::strerror(errno)));
    // The time is taken from the open file, so that a change made while reading is seen later.
    if (::fstat(file.Get(), &info) == 0)
        result.modTimeNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // A small file needs no more room than itself (a file that grows meanwhile is still read).
    const size_t pieceSize =
        static_cast<size_t>(std::clamp<uint64_t>(static_cast<uint64_t>(info.st_size) + 1, 4096, kPieceSize));
    // The piece is sized to the file plus one, kept between 4 KB and 256 KB. For example, a
    // 100-byte file gets a 4096-byte piece, while a 10 MB file is read in 256 KB pieces.
    std::unique_ptr<char, FreeDeleter> piece(static_cast<char*>(std::malloc(pieceSize)));
    if (!piece)
        return OutOfMemory(result, path);
    ssize_t got = ReadFully(file.Get(), piece.get(), pieceSize);
    if (got < 0)
        return ReadError(result, path, errno);
    // The first piece alone decides whether the file is encrypted.
    if (HasEncryptedSignature(piece.get(), static_cast<size_t>(got))) {
        std::string bytes;
        try {
            bytes.assign(piece.get(), static_cast<size_t>(got));
        } catch (const std::bad_alloc&) {
            return OutOfMemory(result, path);
        }
        // The piece is freed before the rest is gathered, since the encrypted route reads through
        // its own stack buffer.
        piece.reset();
        return ReadEncrypted(file.Get(), path, bytes, buffer, options, limit, result);
    }

    LineSplitter splitter(buffer);
    Utf8Validator utf8;
    uint64_t total = 0;
    // Each piece is validated and split before the next read overwrites it, so the raw file is
    // never held whole beside the buffer.
    while (got > 0) {
        total += static_cast<uint64_t>(got);
        // The file may have grown since it was examined.
        if (total > limit) {
            // The partly filled buffer is cleared, so a refused file leaves no lines loaded.
            buffer.Clear();
            return TooLarge(result, path, total, limit);
        }
        utf8.Feed(piece.get(), static_cast<size_t>(got));
        if (!splitter.Feed(piece.get(), static_cast<size_t>(got)))
            return OutOfMemory(result, path);
        got = ReadFully(file.Get(), piece.get(), pieceSize);
    }
    result.bytes = total;
    if (got < 0) {
        // errno is saved before Finish, whose work could change it, while the lines read so far
        // stay in the buffer.
        const int error = errno;
        splitter.Finish();
        return ReadError(result, path, error);
    }
    if (!splitter.Finish())
        return OutOfMemory(result, path);
    result.fileType = splitter.FileType();
    result.validUtf8 = utf8.Finish();
    result.status = DocumentReadResult::Ok;
    return true;
}

bool ReadDocumentBytes(const std::string& name, const std::string& bytes, LineBuffer& buffer,
                       const DocumentReadOptions& options, DocumentReadResult& result) {
    result = DocumentReadResult();
    // The input is const and LoadEncryptedBytes swaps the decrypted text into what it is given, so
    // a copy is made; if the copy cannot be allocated, that is reported as out of memory.
    if (HasEncryptedSignature(bytes.data(), bytes.size())) {
        // Decrypting replaces the bytes it is given with the text.
        std::string copy;
        try {
            copy = bytes;
        } catch (const std::bad_alloc&) {
            return OutOfMemory(result, name);
        }
        return LoadEncryptedBytes(name, copy, buffer, options, result);
    }
    result.bytes = bytes.size();
    try {
        LineSplitter splitter(buffer);
        if (!splitter.Feed(bytes.data(), bytes.size()) || !splitter.Finish())
            return OutOfMemory(result, name);
        result.fileType = splitter.FileType();
    } catch (const std::bad_alloc&) {
        return OutOfMemory(result, name);
    }
    // The bytes are already whole in memory, so they are validated in one pass instead of piece by
    // piece.
    result.validUtf8 = IsValidUtf8(bytes);
    result.status = DocumentReadResult::Ok;
    return true;
}

// All the work, including the questions and the settings it makes, is left to CTextDoc::LoadFile.
bool OpenDocumentFile(CTextDoc& doc, const std::string& path, std::string* error) {
    return doc.LoadFile(path, error);
}

} // namespace korv
