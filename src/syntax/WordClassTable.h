// One hashed table of every word list of a language, so that the colouring engine classifies a
// word (keyword, user1..3, normal, regexp and substitution keyword, expect-regexp word) with a
// single probe instead of one set lookup per list.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class WordClassTable {
public:
    enum Bits : uint32_t {
        kKeyword = 1u << 0, // stored lower case when the language ignores case
        kUser1 = 1u << 1,
        kUser2 = 1u << 2,
        kUser3 = 1u << 3,
        kNormal = 1u << 4,
        kRegexpKeyword = 1u << 5,
        kRegSubKeyword = 1u << 6,
        kExpectRegexp = 1u << 7,
    };

    // Adds the bits to the word's entry (creating it).
    void Add(std::string_view word, uint32_t bits);
    // The word's bits, 0 when it is in no list.
    uint32_t Find(std::string_view word) const;
    size_t Size() const { return m_count; }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t bits = 0; // 0: an empty slot
    };
    static uint32_t Hash(std::string_view word);
    void Grow();
    size_t SlotOf(std::string_view word, uint32_t hash) const;

    // For words of up to kFilterLength bytes: is there an entry of this length that begins (ends)
    // with this byte? Most words of a text are in no list, and this answers them without hashing.
    static constexpr size_t kFilterLength = 40;
    bool MayHold(std::string_view word) const {
        if (word.empty() || word.size() >= kFilterLength)
            return true;
        const size_t first = static_cast<unsigned char>(word.front()),
                     last = static_cast<unsigned char>(word.back());
        return m_firstBytes[word.size()][first] && m_lastBytes[word.size()][last];
    }

    std::vector<Slot> m_slots;
    std::string m_text;
    size_t m_count = 0;
    std::vector<std::bitset<256>> m_firstBytes = std::vector<std::bitset<256>>(kFilterLength);
    std::vector<std::bitset<256>> m_lastBytes = std::vector<std::bitset<256>>(kFilterLength);
};

} // namespace korv
