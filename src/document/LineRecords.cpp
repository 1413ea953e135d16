#include "document/LineRecords.h"

#include "platform/Assert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korv {
namespace {

// The gap grows by an eighth of the records, at most 256 Ki records (4 MiB): enough that
// loading millions of lines reallocates rarely (a large block grows in place through the
// allocator's remapping), small enough that a gap swept through the document by edits, whose
// pages then stay resident, costs little memory.
constexpr size_t kMaxGrowth = size_t(1) << 18;

} // namespace

LineRecords::~LineRecords() {
    std::free(m_data);
}

void LineRecords::MoveGap(size_t at) {
    if (at == m_gapStart || m_gapLength == 0) {
        m_gapStart = at;
        return;
    }
    if (at < m_gapStart) {
        // Records [at, gapStart) go to the end of the gap.
        std::memmove(static_cast<void*>(m_data + at + m_gapLength), static_cast<const void*>(m_data + at),
                     (m_gapStart - at) * sizeof(TextLine));
    } else {
        // Records after the gap up to `at` come down to its start.
        std::memmove(static_cast<void*>(m_data + m_gapStart),
                     static_cast<const void*>(m_data + m_gapStart + m_gapLength),
                     (at - m_gapStart) * sizeof(TextLine));
    }
    m_gapStart = at;
}

bool LineRecords::MakeRoom(size_t at, size_t count, size_t limit) {
    KORV_ASSERT(at <= m_size);
    if (count > limit || m_size > limit - count)
        return false;
    if (m_gapLength < count) {
        // Grow with the gap at the end, where the new room is.
        const size_t growth = std::max(count - m_gapLength, std::min(m_size / 8 + 64, kMaxGrowth));
        size_t capacity = std::min(m_size + m_gapLength + growth, limit);
        MoveGap(m_size);
        void* data = std::realloc(m_data, capacity * sizeof(TextLine));
        if (!data && capacity > m_size + count) {
            capacity = m_size + count;
            data = std::realloc(m_data, capacity * sizeof(TextLine));
        }
        if (!data)
            return false;
        m_data = static_cast<TextLine*>(data);
        m_gapLength = capacity - m_size;
    }
    MoveGap(at);
    return true;
}

void LineRecords::Insert(size_t at, const TextLine* records, size_t count) {
    KORV_ASSERT(at == m_gapStart && count <= m_gapLength);
    if (count == 0)
        return;
    std::memcpy(static_cast<void*>(m_data + at), static_cast<const void*>(records), count * sizeof(TextLine));
    m_gapStart += count;
    m_gapLength -= count;
    m_size += count;
}

void LineRecords::Erase(size_t at, size_t count) {
    KORV_ASSERT(at <= m_size && count <= m_size - at);
    if (count == 0)
        return;
    MoveGap(at);
    m_gapLength += count;
    m_size -= count;
}

void LineRecords::Clear() {
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_gapStart = 0;
    m_gapLength = 0;
}

void LineRecords::CheckInvariants() const {
    KORV_ASSERT(m_gapStart <= m_size);
    KORV_ASSERT((m_size + m_gapLength == 0) == (m_data == nullptr));
}

} // namespace korv
