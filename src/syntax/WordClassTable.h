// One hashed table of every word list of a language, so that the colouring engine classifies a
// word (keyword, user1..3, normal, regexp and substitution keyword, expect-regexp word) with a
// single probe instead of one set lookup per list.
#pragma once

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

    std::vector<Slot> m_slots;
    std::string m_text;
    size_t m_count = 0;
};

} // namespace korv
