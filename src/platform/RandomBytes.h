// Bytes from the system's random source, for salts. Never the C library's rand(): two salts made
// in the same second must differ.
#pragma once

#include <cstddef>

namespace korv {

void RandomBytes(void* out, size_t size);

} // namespace korv
