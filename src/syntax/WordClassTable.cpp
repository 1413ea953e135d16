/*
 * Maps words to the union of their class bits: every word's text is appended to one string, and
 * entries are chained by index from a fixed number of buckets, with kNone ending a chain. Add
 * merges bits into a word already stored, keeps the empty word apart, and ignores zero bits or
 * text past 32-bit offsets.
 */
#include "syntax/WordClassTable.h"

namespace korv {

WordClassTable::WordClassTable() : m_heads(kBuckets, kNone) {}

void WordClassTable::Add(std::string_view word, uint32_t bits) {
    if (bits == 0 || word.size() > UINT32_MAX || m_text.size() + word.size() > UINT32_MAX)
        return;
    if (word.empty()) {
        m_emptyBits |= bits;
        return;
    }
    uint32_t& head = m_heads[BucketOf(word)];
    for (uint32_t at = head; at != kNone; at = m_entries[at].next) {
        Entry& entry = m_entries[at];
        if (entry.length == word.size() && m_text.compare(entry.offset, entry.length, word) == 0) {
            entry.bits |= bits;
            return;
        }
    }
    Entry entry;
    entry.offset = static_cast<uint32_t>(m_text.size());
    entry.length = static_cast<uint32_t>(word.size());
    entry.bits = bits;
    entry.next = head;
    m_text.append(word);
    head = static_cast<uint32_t>(m_entries.size());
    m_entries.push_back(entry);
}

} // namespace korv
