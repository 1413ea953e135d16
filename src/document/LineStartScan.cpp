#include "document/LineStartScan.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORV_LINE_SCAN_X86 1
#endif

namespace korv {
namespace {

// Writes at + the index of each set bit of `mask` to `to`; answers how many. Four are written
// whatever the count, which moves on by the true number: lines are short and of every length, and
// a branch on each would be mispredicted about once a line (three times slower, measured).
inline __attribute__((always_inline)) size_t Flatten(uint64_t mask, uint32_t at, uint16_t* to) {
    const auto count = static_cast<size_t>(__builtin_popcountll(mask));
    for (size_t k = 0; k < 4; ++k) {
        // With no bit left, the top one stands in: the entry is past the count.
        to[k] =
            static_cast<uint16_t>(at + static_cast<uint32_t>(__builtin_ctzll(mask | (uint64_t(1) << 63))));
        mask &= mask - 1;
    }
    if (count > 4) {
        for (size_t k = 4; k < count; ++k) {
            to[k] = static_cast<uint16_t>(at + static_cast<uint32_t>(__builtin_ctzll(mask)));
            mask &= mask - 1;
        }
    }
    return count;
}

// The bytes after the last whole group, one line end at a time; the portable way for all of them.
size_t FindTail(const char* data, size_t i, size_t size, uint32_t base, uint16_t* out, size_t n, size_t most,
                char* copy) {
    if (copy && i < size)
        std::memcpy(copy + i, data + i, size - i);
    while (i < size && n < most) {
        const void* found = std::memchr(data + i, '\n', size - i);
        if (!found)
            break;
        i = static_cast<size_t>(static_cast<const char*>(found) - data) + 1;
        out[n++] = static_cast<uint16_t>(base + i);
    }
    return n;
}

#if KORV_LINE_SCAN_X86
// 64 bytes a step: four 16-byte compares (SSE2, always there on x86-64).
size_t FindSse2(const char* data, size_t size, uint32_t base, uint16_t* out, size_t most, char* copy) {
    const __m128i lf = _mm_set1_epi8('\n');
    size_t n = 0, i = 0;
    for (; i + 64 <= size && n < most; i += 64) {
        uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * part));
            if (copy)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i + 16 * part), bytes);
            mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                    << (16 * part);
        }
        n += Flatten(mask, base + static_cast<uint32_t>(i) + 1, out + n);
    }
    return FindTail(data, i, size, base, out, n, most, copy);
}

// The same with two 32-byte compares and the bit instructions of processors that have AVX2.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) size_t FindAvx2(const char* data, size_t size, uint32_t base,
                                                                uint16_t* out, size_t most, char* copy) {
    const __m256i lf = _mm256_set1_epi8('\n');
    size_t n = 0, i = 0;
    for (; i + 64 <= size && n < most; i += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        if (copy) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i + 32), high);
        }
        const uint64_t mask =
            static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)))) |
            (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf))))
             << 32);
        n += Flatten(mask, base + static_cast<uint32_t>(i) + 1, out + n);
    }
    return FindTail(data, i, size, base, out, n, most, copy);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}
#endif

size_t FindPortable(const char* data, size_t size, uint32_t base, uint16_t* out, size_t most, char* copy) {
    return FindTail(data, 0, size, base, out, 0, most, copy);
}

} // namespace

size_t FindLineStarts(const char* data, size_t size, uint32_t base, uint16_t* out, size_t most, char* copy) {
#if KORV_LINE_SCAN_X86
    static const LineStartFinder find = HasAvx2() ? FindAvx2 : FindSse2;
    return find(data, size, base, out, most, copy);
#else
    return FindPortable(data, size, base, out, most, copy);
#endif
}

std::vector<LineStartFinder> LineStartFinders() {
    std::vector<LineStartFinder> finders;
#if KORV_LINE_SCAN_X86
    if (HasAvx2())
        finders.push_back(FindAvx2);
    finders.push_back(FindSse2);
#endif
    finders.push_back(FindPortable);
    return finders;
}

} // namespace korv
