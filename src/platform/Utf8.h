// UTF-8 as the editor reads it: one character at a time (a byte that does not start a valid
// sequence is a character of its own, so that every byte is shown and kept), validation of a
// whole file as it is read, and encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

struct Utf8Char {
    char32_t cp = 0; // the character; for an invalid byte, the byte itself
    int length = 1;  // bytes, 1-4
    bool valid = true;
};

// The character at `p` (at least one byte, `available` of them readable). Overlong forms,
// surrogates and code points past U+10FFFF are invalid; an invalid sequence is one byte long.
Utf8Char DecodeUtf8Slow(const unsigned char* p, size_t available);
inline Utf8Char DecodeUtf8(const char* p, size_t available) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80)
        return {byte, 1, true};
    return DecodeUtf8Slow(reinterpret_cast<const unsigned char*>(p), available);
}
inline Utf8Char DecodeUtf8At(std::string_view text, size_t at) {
    return DecodeUtf8(text.data() + at, text.size() - at);
}

// The byte of `text` at which the character holding byte `at` starts: `at` itself unless it is
// inside a valid sequence.
size_t Utf8CharStart(std::string_view text, size_t at);

// The bytes at the end of `text` that begin a character the text does not finish (0-3).
size_t IncompleteUtf8Tail(std::string_view text);

// Whether all of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// Checks a stream piece by piece (a sequence may straddle two pieces).
class Utf8Validator {
public:
    void Feed(const char* data, size_t size);
    // Valid to the end (a sequence cut off by the end is not).
    bool Finish() const { return m_valid && m_pendingLength == 0; }
    bool Valid() const { return m_valid; }

private:
    bool m_valid = true;
    unsigned char m_pending[4] = {};
    int m_pendingLength = 0;
};

void AppendUtf8(std::string& out, char32_t cp);

// Leading ASCII bytes other than tab: bytes that take one cell each. Answers the first position
// at or after `from` (and before `end`) holding a tab or a byte of 0x80 or more, else `end`.
size_t SkipPlainAscii(const char* data, size_t from, size_t end);

} // namespace korv
