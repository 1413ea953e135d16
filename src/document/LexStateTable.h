// The distinct colouring end states of one buffer. Lines refer to an entry by its index, which
// keeps the line record small; index 0 is always the empty state.
#pragma once

#include "syntax/LexState.h"

#include <cstdint>
#include <deque>
#include <unordered_map>

namespace korv {

struct LexStateHash {
    size_t operator()(const LexState& state) const;
};

class LexStateTable {
public:
    // Indexes must fit the 24 bits a line record has for them.
    static constexpr uint32_t kCapacity = 1u << 24;

    // At most `capacity` entries (kCapacity at most), the empty state included.
    explicit LexStateTable(uint32_t capacity = kCapacity);
    // A move keeps the entries where they are (the deque's storage changes hands); a copy would
    // not, and is not needed.
    LexStateTable(const LexStateTable&) = delete;
    LexStateTable& operator=(const LexStateTable&) = delete;
    LexStateTable(LexStateTable&&) = default;
    LexStateTable& operator=(LexStateTable&&) = default;

    // The index of an equal entry, adding one when there is none; kFull when the table is full
    // or memory runs out.
    static constexpr uint32_t kFull = kCapacity;
    uint32_t Intern(const LexState& state);
    // Entries stay where they are until Clear: a reference stays good until then.
    const LexState& Get(uint32_t index) const { return index == 0 ? *m_empty : GetStored(index); }
    size_t Size() const { return m_states.size(); }
    // Back to the empty state alone.
    void Clear();

private:
    const LexState& GetStored(uint32_t index) const;

    uint32_t m_capacity;
    const LexState* m_empty = nullptr; // entry 0, which never moves: most lines end in it
    std::deque<LexState> m_states;
    std::unordered_map<LexState, uint32_t, LexStateHash> m_index;
};

} // namespace korv
