// One table of every word list of a language, so that the colouring engine classifies a word
// (keyword, user1..3, normal, regexp and substitution keyword, expect-regexp word) with a single
// probe instead of one set lookup per list.
#pragma once

#include <cstdint>
#include <cstring>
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

    WordClassTable();

    // Adds the bits to the word's entry (creating it).
    void Add(std::string_view word, uint32_t bits);
    // The word's bits, 0 when it is in no list. Asked once for every word of every line: the
    // bucket comes from the word's length and three of its bytes, so no hash is computed over
    // the whole word, and most words of a text find an empty bucket.
    uint32_t Find(std::string_view word) const {
        if (word.empty())
            return FindEmpty();
        for (uint32_t at = m_heads[BucketOf(word)]; at != kNone;) {
            const Entry& entry = m_entries[at];
            if (entry.length == word.size() && Same(m_text.data() + entry.offset, word.data(), word.size()))
                return entry.bits;
            at = entry.next;
        }
        return 0;
    }
    size_t Size() const { return m_entries.size(); }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kBuckets = 4096;
    struct Entry {
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t bits = 0;
        uint32_t next = kNone; // the next entry of the same bucket
    };
    static size_t BucketOf(std::string_view word) {
        const size_t length = word.size();
        const size_t first = static_cast<unsigned char>(word[0]);
        const size_t middle = static_cast<unsigned char>(word[length / 2]);
        const size_t last = static_cast<unsigned char>(word[length - 1]);
        return (length * 0x9E5u + first * 0x3Bu + middle * 0x1Fu + last * 0x101u) & (kBuckets - 1);
    }
    uint32_t FindEmpty() const { return m_emptyBits; }
    // The bytes compared in place: words are a few bytes long, shorter than a call to memcmp.
    static bool Same(const char* a, const char* b, size_t length) {
        size_t i = 0;
        while (i < length && a[i] == b[i])
            ++i;
        return i == length;
    }

    std::vector<uint32_t> m_heads; // kBuckets of them: the bucket's first entry
    std::vector<Entry> m_entries;
    std::string m_text;
    uint32_t m_emptyBits = 0; // an empty word's bits
};

} // namespace korv
