// The buffer's line records in one array with a gap where the last lines were added or removed
// (a split vector): inserting or removing records at the gap moves no other record, and moving
// the gap costs only the records it passes, so a run of edits in one place costs nothing per
// line of the document.
#pragma once

#include "document/TextLine.h"

#include <cstddef>

namespace korv {

class LineRecords {
public:
    LineRecords() = default;
    ~LineRecords();
    LineRecords(const LineRecords&) = delete;
    LineRecords& operator=(const LineRecords&) = delete;

    size_t Size() const { return m_size; }
    TextLine& operator[](size_t index) { return m_data[index < m_gapStart ? index : index + m_gapLength]; }
    const TextLine& operator[](size_t index) const {
        return m_data[index < m_gapStart ? index : index + m_gapLength];
    }

    // Makes room for `count` records at `at` (0 <= at <= Size()) and moves the gap there; false
    // when the array cannot grow (it is unchanged then) or would pass `limit` records.
    bool MakeRoom(size_t at, size_t count, size_t limit);
    // Puts `count` records at `at`; MakeRoom(at, count) must have succeeded just before.
    void Insert(size_t at, const TextLine* records, size_t count);
    // Forgets records [at, at + count); their text is the caller's to free first.
    void Erase(size_t at, size_t count);
    // Frees the array; the records' text is the caller's to free first.
    void Clear();

    // The gap within the array and its bounds hold together.
    void CheckInvariants() const;

private:
    void MoveGap(size_t at);

    TextLine* m_data = nullptr;
    size_t m_size = 0;     // records held
    size_t m_gapStart = 0; // index of the first record after the gap, as the caller counts them
    size_t m_gapLength = 0;
};

} // namespace korv
