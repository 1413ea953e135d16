#include "syntax/WordClassTable.h"

#include <cstring>

namespace korv {

uint32_t WordClassTable::Hash(std::string_view word) {
    // Eight bytes at a time: words are short and looked up once per word of every line.
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ word.size();
    const char* p = word.data();
    size_t left = word.size();
    while (left >= 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        uint64_t chunk = 0;
        for (size_t i = 0; i < left; ++i)
            chunk |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        hash = (hash ^ chunk) * 0xC4CEB9FE1A85EC53ull;
    }
    hash ^= hash >> 29;
    hash *= 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(hash >> 32);
}

namespace {

bool SameBytes(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

size_t WordClassTable::SlotOf(std::string_view word, uint32_t hash) const {
    size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.bits == 0)
            return i;
        if (slot.hash == hash && slot.length == word.size() &&
            SameBytes(m_text.data() + slot.offset, word.data(), word.size()))
            return i;
    }
}

void WordClassTable::Grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.bits == 0)
            continue;
        size_t mask = m_slots.size() - 1;
        size_t i = slot.hash & mask;
        while (m_slots[i].bits != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void WordClassTable::Add(std::string_view word, uint32_t bits) {
    if (bits == 0 || word.size() > UINT32_MAX)
        return;
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    uint32_t hash = Hash(word);
    Slot& slot = m_slots[SlotOf(word, hash)];
    if (slot.bits == 0) {
        slot.hash = hash;
        slot.offset = static_cast<uint32_t>(m_text.size());
        slot.length = static_cast<uint32_t>(word.size());
        m_text.append(word);
        ++m_count;
        if (!word.empty() && word.size() < kFilterLength) {
            m_firstBytes[word.size()].set(static_cast<unsigned char>(word.front()));
            m_lastBytes[word.size()].set(static_cast<unsigned char>(word.back()));
        }
    }
    slot.bits |= bits;
}

uint32_t WordClassTable::Find(std::string_view word) const {
    if (m_count == 0 || !MayHold(word))
        return 0;
    return m_slots[SlotOf(word, Hash(word))].bits;
}

} // namespace korv
