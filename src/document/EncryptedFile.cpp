#include "document/EncryptedFile.h"

#include "platform/PasswordCipher.h"

#include <cstring>

namespace korv {
namespace {

// More digits than this cannot be a length a file of ours has.
constexpr size_t kMaxLengthDigits = 18;

} // namespace

bool HasEncryptedSignature(const char* data, size_t size) {
    return size >= kEncryptedSignature.size() &&
           std::memcmp(data, kEncryptedSignature.data(), kEncryptedSignature.size()) == 0;
}

// The length is read strictly: a field that is empty, signed, not all digits or too long would
// otherwise be taken as some number by a lenient conversion and the document loaded as an empty
// or garbled text that a later save writes over the file.
EncryptedHeader ParseEncryptedHeader(const char* data, size_t size) {
    EncryptedHeader header;
    size_t at = kEncryptedSignature.size();
    if (size < at)
        return header;
    long long value = 0;
    size_t digits = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9' && digits < kMaxLengthDigits) {
        value = value * 10 + (data[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || at >= size || data[at] != '\0')
        return header;
    header.declared = value;
    header.payloadOffset = at + 1;
    header.available = size - header.payloadOffset;
    header.status = static_cast<unsigned long long>(value) == header.available ? EncryptedHeader::Ok
                                                                               : EncryptedHeader::Mismatch;
    return header;
}

std::string EncryptedFileHeader(size_t payloadLength) {
    std::string header(kEncryptedSignature);
    header += std::to_string(payloadLength);
    header += '\0';
    return header;
}

std::string EncryptDocumentPayload(const std::string& plain, const std::string& passphrase) {
    return PasswordCipher(passphrase).Encipher(plain);
}

std::string EncryptDocumentText(const std::string& plain, const std::string& passphrase) {
    const std::string payload = EncryptDocumentPayload(plain, passphrase);
    return EncryptedFileHeader(payload.size()) + payload;
}

std::string DecryptDocumentPayload(const char* payload, size_t size, const std::string& passphrase) {
    if (size < PasswordCipher::kSaltLength)
        return std::string();
    return PasswordCipher(passphrase).Decipher(std::string(payload, size));
}

} // namespace korv
