// A large stretch of memory whose pieces are handed out in order to the blocks a file reader
// fills, so that a file of many megabytes costs the system a few large pages (huge pages where it
// gives them) rather than one page fault every 4 KiB. It is given back when no piece is in use.
#pragma once

#include <cstddef>

namespace korv {

class TextRegion {
public:
    // A region of about `bytes` (rounded up to whole huge pages); nullptr when the system has no
    // memory to map. The caller holds one use of it.
    static TextRegion* Map(size_t bytes);

    // A piece of `bytes` at the end of what was handed out, or nullptr when the rest is too
    // small; each piece holds one use of the region.
    char* Carve(size_t bytes);
    // Keeps only the first `keep` bytes of `piece`, giving the rest back when it is the last
    // piece handed out.
    void Trim(char* piece, size_t keep);
    void Use() { ++m_users; }
    // Ends one use; the region is unmapped with the last.
    void Release();
    bool Holds(const char* p) const { return p >= m_base && p < m_base + m_used; }

private:
    TextRegion(char* base, size_t size, char* mapping, size_t mappingSize)
        : m_base(base), m_size(size), m_mapping(mapping), m_mappingSize(mappingSize) {}

    char* m_base;
    size_t m_size;
    size_t m_used = 0;
    char* m_mapping; // what was mapped, with the room taken for alignment
    size_t m_mappingSize;
    char* m_last = nullptr; // the last piece handed out
    size_t m_users = 1;
};

} // namespace korv
