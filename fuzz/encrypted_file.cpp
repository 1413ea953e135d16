// Reads the input as a document file through the whole reader (the encrypted-file signature is
// put in front of most inputs, so the header and payload paths are what gets explored), with a
// passphrase taken from the input or a cancelled dialog. Nothing may crash, and whatever the
// header says, the text held can never be longer than the bytes that follow it.
#include "FuzzInput.h"

#include "document/DocumentReader.h"
#include "document/EncryptedFile.h"
#include "document/LineBuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    korv::fuzz::FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    std::string bytes(input.Rest());
    if (mode & 1)
        bytes.insert(0, korv::kEncryptedSignature);

    // An in-memory file: nothing is left on disk.
    static const int fd = memfd_create("korv-fuzz-encrypted", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    korv::DocumentReadOptions options;
    options.maxBytes = 1 << 20;
    if (!(mode & 2)) {
        options.askPassphrase = [&](std::string& passphrase) {
            passphrase.assign(reinterpret_cast<const char*>(data), std::min<size_t>(size, mode % 16));
            return true;
        };
    }
    korv::LineBuffer buffer;
    korv::DocumentReadResult result;
    if (!korv::ReadDocumentFile(path, buffer, options, result))
        return 0;
    size_t held = 0;
    for (int line = 0; line < buffer.LineCount(); ++line)
        held += static_cast<size_t>(buffer.LineLength(line));
    korv::fuzz::Check(held <= bytes.size() && !(result.encrypted && result.decrypted &&
                                                held + korv::kEncryptedSignature.size() > bytes.size()));
    buffer.CheckInvariants();
    return 0;
}
