/*
 * Enciphers and deciphers stored passwords with a salted RC4 stream. Encipher draws fresh salt and
 * passes it to EncipherWithSalt, which fixes the salt at kSaltLength bytes and puts it in front of
 * the Rc4 output. Decipher splits that salt off again and runs Rc4 with it; XOR with the same
 * keystream undoes itself. The hex forms only wrap these calls in ToHex and FromHex.
 */
#include "platform/PasswordCipher.h"

#include "platform/Format.h"
#include "platform/RandomBytes.h"

#include <cstdint>
#include <utility>

namespace korv {

// The key schedule uses the instance key followed by the salt, so each salt gives a different
// keystream; the key bytes repeat cyclically over the 256 steps.
std::string PasswordCipher::Rc4(const std::string& salt, const char* data, size_t size) const {
    std::string key = m_key + salt;
    uint8_t state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + state[i] + static_cast<uint8_t>(key[i % key.size()]));
        std::swap(state[i], state[j]);
    }
    std::string out(size, '\0');
    uint8_t x = 0, y = 0;
    // Each output byte is the input byte XORed with the next keystream byte, so one routine serves
    // both directions.
    for (size_t n = 0; n < size; ++n) {
        x = static_cast<uint8_t>(x + 1);
        y = static_cast<uint8_t>(y + state[x]);
        std::swap(state[x], state[y]);
        uint8_t stream = state[static_cast<uint8_t>(state[x] + state[y])];
        out[n] = static_cast<char>(static_cast<uint8_t>(data[n]) ^ stream);
    }
    return out;
}

std::string PasswordCipher::EncipherWithSalt(const std::string& plain, const std::string& salt) const {
    // A longer salt is cut and a shorter one padded with zero bytes, so the stored form always
    // starts with exactly kSaltLength bytes that Decipher can split off; a 4-byte salt becomes
    // those 4 bytes plus 6 zeros.
    std::string fixedSalt = salt.substr(0, kSaltLength);
    fixedSalt.resize(kSaltLength, '\0');
    return fixedSalt + Rc4(fixedSalt, plain.data(), plain.size());
}

std::string PasswordCipher::Encipher(const std::string& plain) const {
    std::string salt(kSaltLength, '\0');
    RandomBytes(salt.data(), salt.size());
    return EncipherWithSalt(plain, salt);
}

std::string PasswordCipher::Decipher(const std::string& stored) const {
    // Shorter input cannot hold a salt; exactly kSaltLength bytes deciphers to an empty text.
    if (stored.size() < kSaltLength)
        return std::string();
    return Rc4(stored.substr(0, kSaltLength), stored.data() + kSaltLength, stored.size() - kSaltLength);
}

std::string PasswordCipher::EncipherHex(const std::string& plain) const {
    return ToHex(Encipher(plain));
}

std::string PasswordCipher::DecipherHex(const std::string& hex) const {
    return Decipher(FromHex(hex));
}

std::string PasswordCipher::ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        uint8_t byte = static_cast<uint8_t>(c);
        // High nibble first: the byte 0xA5 gives "a5".
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

std::string PasswordCipher::FromHex(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2 + 1);
    // Steps two characters at a time, so each pair, or a lone final digit, yields one byte: "zz"
    // gives a zero byte, and "5z" or a trailing "5" gives byte 5.
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexValue(hex[i]);
        int value = 0;
        if (high >= 0) {
            int low = i + 1 < hex.size() ? HexValue(hex[i + 1]) : -1;
            value = low >= 0 ? high * 16 + low : high;
        }
        out += static_cast<char>(value);
    }
    return out;
}

} // namespace korv
