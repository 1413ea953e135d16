// The salted RC4 cipher of stored passwords and encrypted documents. The stored form is ten
// random salt bytes followed by the text enciphered with RC4 keyed by the fixed key and then the
// salt, so the same password enciphers differently every time. Project files keep it as
// lower-case hexadecimal, the settings store as raw bytes, encrypted documents as raw bytes.
#pragma once

#include <cstddef>
#include <string>

namespace korv {

class PasswordCipher {
public:
    static constexpr size_t kSaltLength = 10;
    // The fixed keys: FTP project items, FTP views of the workspace, and the passwords of the
    // settings store (FTP profiles and the file history). Changing one makes stored passwords
    // unreadable.
    static constexpr const char* kProjectKey = "QmxRstVuwKeplodTnagrBz";
    static constexpr const char* kWorkspaceKey = "HobLMxPrnUv-Qz";
    static constexpr const char* kProfileKey = "amberlinkcoastwhiskerpondglimmerhut";

    // The key is bytes (a document's passphrase may be any).
    explicit PasswordCipher(std::string key) : m_key(std::move(key)) {}

    // Fresh salt from the system's random source, then the enciphered bytes.
    std::string Encipher(const std::string& plain) const;
    // The same with a given salt of kSaltLength bytes (for checks against known values).
    std::string EncipherWithSalt(const std::string& plain, const std::string& salt) const;
    // Fewer than kSaltLength bytes give an empty text.
    std::string Decipher(const std::string& stored) const;

    // The stored form as lower-case hexadecimal, two digits a byte, no separator.
    std::string EncipherHex(const std::string& plain) const;
    // Two digits at a time, a single trailing digit alone; a pair that does not start with a hex
    // digit counts as 0, and one whose second character is not a digit as its first digit.
    std::string DecipherHex(const std::string& hex) const;

    static std::string ToHex(const std::string& bytes);
    static std::string FromHex(const std::string& hex);

private:
    std::string Rc4(const std::string& salt, const char* data, size_t size) const;

    std::string m_key;
};

} // namespace korv
