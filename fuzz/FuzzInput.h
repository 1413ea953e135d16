// What every fuzz target does with its input bytes: reads them as a script (single bytes, texts
// that end at a NUL, texts whose length a byte gives, the rest), splits them into two files at a
// line "#=", and stops the run when something that must hold does not.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korv::fuzz {

// A failed check is a finding: abort, and libFuzzer keeps the input that did it.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Done() const { return m_pos >= m_size; }
    // The next byte; 0 once the input is used up.
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A text that ends at the next NUL byte (or the input's end), at most `most` bytes.
    std::string TextToNul(size_t most) {
        std::string text;
        while (m_pos < m_size && text.size() < most) {
            const char c = static_cast<char>(m_data[m_pos++]);
            if (c == 0)
                break;
            text += c;
        }
        return text;
    }
    // A text whose length is the next byte modulo `modulus`, cut short at the input's end.
    std::string CountedText(size_t modulus) {
        const size_t wanted = Byte() % modulus;
        const size_t length = std::min(wanted, m_size - std::min(m_pos, m_size));
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return text;
    }
    // Whatever is left; the input is then used up.
    std::string_view Rest() {
        const size_t from = std::min(m_pos, m_size);
        m_pos = m_size;
        return {reinterpret_cast<const char*>(m_data + from), m_size - from};
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// An input of two parts: the text before a line "#=" and the text after it.
struct InputParts {
    std::string_view first;  // without the line end before the marker
    std::string_view second; // empty when there is no marker
    bool split = false;
};

inline InputParts SplitParts(std::string_view input) {
    constexpr std::string_view kMarker = "\n#=\n";
    const size_t at = input.find(kMarker);
    if (at == std::string_view::npos)
        return {input, {}, false};
    return {input.substr(0, at), input.substr(at + kMarker.size()), true};
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace korv::fuzz
