/*
 * Gives each distinct colouring end state one small index: Intern looks a state up in the hash map
 * and, when it is new, appends it to the deque and records its index in the map. Get reads entries
 * back by index, and Clear keeps only entry 0. The deque and the map must always hold the same
 * entries.
 */
#include "document/LexStateTable.h"

#include <algorithm>
#include <functional>
#include <new>

namespace korv {

size_t LexStateHash::operator()(const LexState& s) const {
    size_t h = std::hash<std::string>()(s.tagKeyword);
    // Each field gets its own bit range; the open char goes through uint8_t so that a negative
    // char cannot spill into the higher fields.
    const uint64_t packed = uint64_t(s.inBlockComment) | uint64_t(s.inString) << 8 |
                            uint64_t(s.regexpContext) << 16 | uint64_t(s.regexpPhase) << 32 |
                            uint64_t(uint8_t(s.regexpOpenChar)) << 48;
    const uint64_t indexes =
        uint64_t(s.commentIndex) | uint64_t(s.stringIndex) << 16 | uint64_t(s.tagIndexPlusOne) << 32;
    // Mixes with shifts of the running hash, so which part is mixed in first matters.
    h ^= std::hash<uint64_t>()(packed) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<uint64_t>()(indexes) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// At least 2 leaves room for entry 0 plus one state: a capacity of 0 becomes 2.
LexStateTable::LexStateTable(uint32_t capacity) : m_capacity(std::clamp(capacity, 2u, kCapacity)) {
    Clear();
}

uint32_t LexStateTable::Intern(const LexState& state) {
    if (state.IsEmpty())
        return 0;
    auto found = m_index.find(state);
    if (found != m_index.end())
        return found->second;
    // With capacity 2 and entry 0 present, one new state fits; the next new one gets kFull.
    if (m_states.size() >= m_capacity)
        return kFull;
    try {
        const uint32_t index = static_cast<uint32_t>(m_states.size());
        m_states.push_back(state);
        // If the map insert fails, the deque entry is dropped so that both hold the same entries;
        // the outer handler answers kFull.
        try {
            m_index.emplace(state, index);
        } catch (const std::bad_alloc&) {
            m_states.pop_back();
            throw;
        }
        return index;
    } catch (const std::bad_alloc&) {
        return kFull;
    }
}

// An index past the end reads as the empty state.
const LexState& LexStateTable::GetStored(uint32_t index) const {
    return index < m_states.size() ? m_states[index] : m_states[0];
}

void LexStateTable::Clear() {
    m_index.clear();
    // Shrinking never allocates, so clearing cannot fail once the table exists.
    if (m_states.empty())
        m_states.emplace_back();
    else
        m_states.resize(1);
    m_empty = &m_states.front();
}

} // namespace korv
