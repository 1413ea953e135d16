// Reads the input as a document file through the whole reader (the encrypted-file signature is
// put in front of most inputs, so the header and payload paths are what gets explored), with a
// passphrase taken from the input or a cancelled dialog. Nothing may crash, and whatever the
// header says, the text held can never be longer than the bytes that follow it.
#include "document/DocumentReader.h"
#include "document/EncryptedFile.h"
#include "document/LineBuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode & 1)
        bytes.insert(0, korv::kEncryptedSignature);

    static std::string path = [] {
        char pattern[] = "/tmp/korv-fuzz-encrypted-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        std::atexit([] { unlink(path.c_str()); });
        return std::string(pattern);
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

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
    if (held > bytes.size() ||
        (result.encrypted && result.decrypted && held + korv::kEncryptedSignature.size() > bytes.size()))
        std::abort();
    return 0;
}
