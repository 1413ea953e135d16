#include "document/TextRegion.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace korv {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

TextRegion* TextRegion::Map(size_t bytes) {
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more than needed, so that the region can start on a huge-page boundary.
    const size_t mappingSize = size + kHugePage;
    void* mapped = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* mapping = static_cast<char*>(mapped);
    const auto at = reinterpret_cast<uintptr_t>(mapping);
    char* base = mapping + ((kHugePage - at % kHugePage) % kHugePage);
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the region is ordinary memory.
    ::madvise(base, size, MADV_HUGEPAGE);
#endif
    auto* region = new (std::nothrow) TextRegion(base, size, mapping, mappingSize);
    if (!region)
        ::munmap(mapping, mappingSize);
    return region;
}

char* TextRegion::Carve(size_t bytes) {
    if (bytes > m_size - m_used)
        return nullptr;
    m_last = m_base + m_used;
    m_used += bytes;
    ++m_users;
    return m_last;
}

void TextRegion::Trim(char* piece, size_t keep) {
    if (piece == m_last)
        m_used = static_cast<size_t>(piece - m_base) + keep;
}

void TextRegion::Release() {
    if (--m_users == 0) {
        ::munmap(m_mapping, m_mappingSize);
        delete this;
    }
}

} // namespace korv
