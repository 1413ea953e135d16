// The encrypted document format: a 31-byte signature (30 characters and a zero byte), the payload
// length in decimal digits ended by a zero byte, then the payload: 10 salt bytes and the text
// enciphered with RC4 keyed by the passphrase followed by the salt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korv {

inline constexpr std::string_view kEncryptedSignature{"Korvanel-encrypted-01-124A991B\0", 31};

// Whether the bytes begin with the whole signature, its zero byte included.
bool HasEncryptedSignature(const char* data, size_t size);

// What the header after the signature says, checked against the bytes that follow it.
struct EncryptedHeader {
    enum Status {
        Ok,
        BadLength, // the length field is not a decimal number ended by a zero byte
        Mismatch,  // the number does not match the bytes that follow the header
    };
    Status status = BadLength;
    long long declared = 0;   // the payload length the header gives (Ok, Mismatch)
    size_t payloadOffset = 0; // where the payload starts (Ok, Mismatch)
    size_t available = 0;     // the bytes that follow the header
};
// The file must begin with the signature.
EncryptedHeader ParseEncryptedHeader(const char* data, size_t size);

// The signature and the "%d" length field with its zero byte, for a payload of that length.
std::string EncryptedFileHeader(size_t payloadLength);
// The payload for a text: fresh salt from the system's random source, then the enciphered text.
std::string EncryptDocumentPayload(const std::string& plain, const std::string& passphrase);
// The whole file for a text: the header, then the payload.
std::string EncryptDocumentText(const std::string& plain, const std::string& passphrase);
// The text of a payload; fewer than 10 bytes give an empty text.
std::string DecryptDocumentPayload(const char* payload, size_t size, const std::string& passphrase);

} // namespace korv
