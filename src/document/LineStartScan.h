// Finds where lines start in a run of "\n"-ended text, 64 bytes at a time where the processor
// allows: the reader's way to fill a block of lines without one search and one copy per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korv {

// Writes `base` + 1 + the offset of each "\n" in data[0, size) to `out`, in order, and answers how
// many it wrote. It stops once it has at least `most` of them, and may write up to
// kLineStartOvershoot more, which `out` must have room for. base + size must not pass 65535.
// Unless `copy` is null, the bytes are copied there too (all of them, wherever the scan stopped),
// in the same pass.
inline constexpr size_t kLineStartOvershoot = 63;
size_t FindLineStarts(const char* data, size_t size, uint32_t base, uint16_t* out, size_t most, char* copy);

// Every way of FindLineStarts this processor can run (the vector units it has, and the portable
// one), so that tests check each.
using LineStartFinder = size_t (*)(const char* data, size_t size, uint32_t base, uint16_t* out, size_t most,
                                   char* copy);
std::vector<LineStartFinder> LineStartFinders();

} // namespace korv
