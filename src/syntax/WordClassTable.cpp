#include "syntax/WordClassTable.h"

#include <cstring>

namespace korv {

uint32_t WordClassTable::Hash(std::string_view word) {
    uint32_t hash = 2166136261u; // FNV-1a: words are short, so a byte loop is as fast as any
    for (char c : word) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

size_t WordClassTable::SlotOf(std::string_view word, uint32_t hash) const {
    size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.bits == 0)
            return i;
        if (slot.hash == hash && slot.length == word.size() &&
            std::memcmp(m_text.data() + slot.offset, word.data(), word.size()) == 0)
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
    }
    slot.bits |= bits;
}

uint32_t WordClassTable::Find(std::string_view word) const {
    if (m_count == 0)
        return 0;
    return m_slots[SlotOf(word, Hash(word))].bits;
}

} // namespace korv
