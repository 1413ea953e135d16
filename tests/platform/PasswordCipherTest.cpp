/*
 * Checks the password cipher against an RC4 written in this test: a stored value is a 10-byte salt
 * followed by the RC4 output of the password, keyed with the fixed key and the salt appended to
 * it. Values are built by hand with the reference for each fixed key and read back in both raw and
 * hex form. Each enciphering is checked to draw a new salt, and input shorter than the salt reads
 * as empty.
 */
#include "platform/PasswordCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace korv {
namespace {

// A plain RC4 written from the published algorithm, independent of the one under test.
std::vector<unsigned char> ReferenceRc4(const std::vector<unsigned char>& key,
                                        const std::vector<unsigned char>& data) {
    // Key scheduling permutes the 256-entry state with the key bytes repeated; the loop below then
    // steps the state once per data byte and XORs the byte it picks into the data, so the same
    // call both enciphers and deciphers.
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) % 256;
        std::swap(s[i], s[j]);
    }
    std::vector<unsigned char> out;
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        out.push_back(data[n] ^ s[(s[i] + s[j]) % 256]);
    }
    return out;
}

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string Text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(PasswordCipher, ReferenceRc4MatchesThePublishedVectors) {
    EXPECT_EQ(PasswordCipher::ToHex(Text(ReferenceRc4(Bytes("Key"), Bytes("Plaintext")))),
              "bbf316e8d940af0ad3");
    EXPECT_EQ(PasswordCipher::ToHex(Text(ReferenceRc4(Bytes("Secret"), Bytes("Attack at dawn")))),
              "45a01f645fc35b383552544b9bf5");
}

TEST(PasswordCipher, KeyIsTheFixedKeyFollowedByTheSalt) {
    // An empty fixed key leaves the salt as the whole RC4 key: the published 80-bit key stream.
    std::string salt;
    for (char c = 1; c <= 10; ++c)
        salt += c;
    // Sixteen zero bytes XOR to the key stream itself, so after the salt the stored value is the
    // first sixteen bytes of that stream.
    std::string stored = PasswordCipher("").EncipherWithSalt(std::string(16, '\0'), salt);
    EXPECT_EQ(PasswordCipher::ToHex(stored),
              PasswordCipher::ToHex(salt) + "ed09e217dbfd4f2aea5e1cc2a8b19704");
}

TEST(PasswordCipher, ReadsValuesBuiltByHandForEveryFixedKey) {
    const std::string salt("\x00\x9f\x10\xff\x42\x07\x80\x01\xee\x33", 10);
    const std::string password = "s3cr\xe9t pass\x00word";
    for (const char* key :
         {PasswordCipher::kProjectKey, PasswordCipher::kWorkspaceKey, PasswordCipher::kProfileKey}) {
        // The RC4 key is the fixed key's characters followed by the salt's ten bytes, and the
        // stored value puts the salt in front of the RC4 output.
        std::vector<unsigned char> rc4Key = Bytes(std::string(key) + salt);
        std::string stored = salt + Text(ReferenceRc4(rc4Key, Bytes(password)));
        PasswordCipher cipher(key);
        EXPECT_EQ(cipher.Decipher(stored), password) << key;
        EXPECT_EQ(cipher.DecipherHex(PasswordCipher::ToHex(stored)), password) << key;
        EXPECT_EQ(cipher.EncipherWithSalt(password, salt), stored) << key;
        // Another key cannot read it.
        EXPECT_NE(PasswordCipher(std::string(key) + "x").Decipher(stored), password);
    }
    // Pins the fixed keys' lengths and one character, so a change to any of them fails here.
    EXPECT_EQ(std::strlen(PasswordCipher::kProjectKey), 22u);
    EXPECT_EQ(std::strlen(PasswordCipher::kWorkspaceKey), 14u);
    EXPECT_EQ(PasswordCipher::kWorkspaceKey[11], '-');
    EXPECT_EQ(std::strlen(PasswordCipher::kProfileKey), 35u);
}

TEST(PasswordCipher, EveryEncipheringHasItsOwnSalt) {
    PasswordCipher cipher(PasswordCipher::kProjectKey);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string hex = cipher.EncipherHex("hunter2");
        // Ten salt bytes plus the seven bytes of the password, at two lowercase hex digits each,
        // make 34 characters.
        EXPECT_EQ(hex.size(), 2 * (10 + 7u));
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
        EXPECT_EQ(cipher.DecipherHex(hex), "hunter2");
        seen.insert(hex);
    }
    EXPECT_EQ(seen.size(), 50u); // made within the same second, yet all different
}

TEST(PasswordCipher, ShortOrOddInputReadsSafely) {
    PasswordCipher cipher(PasswordCipher::kProfileKey);
    EXPECT_EQ(cipher.Decipher(""), "");
    // Nine bytes are fewer than the ten-byte salt, so nothing is deciphered; a value holding only
    // a salt deciphers to the empty password.
    EXPECT_EQ(cipher.Decipher("123456789"), "");
    EXPECT_EQ(cipher.Decipher(cipher.Encipher("")), "");
    EXPECT_EQ(cipher.DecipherHex("0102030405060708090"), ""); // 9.5 bytes: fewer than the salt
    // A single trailing digit is a byte of its own; pairs that are not hexadecimal read as far as they go.
    EXPECT_EQ(PasswordCipher::FromHex("0aF"), std::string("\x0a\x0f", 2));
    // "zz" gives a zero byte, and "1z" gives its 1 alone.
    EXPECT_EQ(PasswordCipher::FromHex("zz1z"), std::string("\x00\x01", 2));
}

} // namespace
} // namespace korv
