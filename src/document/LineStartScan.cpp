#include "document/LineStartScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korv {

size_t FindLineStarts(const char* data, size_t size, uint32_t base, uint16_t* out, size_t most) {
    size_t n = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // A 32-bit mask of the "\n" bytes of each 32-byte group; one store per line found.
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 32 <= size && n < most; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lf))) |
                        (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lf))) << 16);
        const uint32_t at = base + static_cast<uint32_t>(i) + 1;
        while (mask) {
            out[n++] = static_cast<uint16_t>(at + static_cast<uint32_t>(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
#endif
    while (i < size && n < most) {
        const void* found = std::memchr(data + i, '\n', size - i);
        if (!found)
            break;
        i = static_cast<size_t>(static_cast<const char*>(found) - data) + 1;
        out[n++] = static_cast<uint16_t>(base + i);
    }
    return n;
}

} // namespace korv
