/*
 * Fills a buffer with random bytes from the getrandom system call, then /dev/urandom, then a
 * seeded Mersenne Twister. Each source either fills the whole buffer or reports failure. A later
 * source rewrites the buffer from its start, so partial output from a failed source does not
 * survive.
 */
#include "platform/RandomBytes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <unistd.h>

namespace korv {
namespace {

bool FromGetrandom(unsigned char* out, size_t size) {
    // getrandom may return fewer bytes than asked, so the loop continues until done, retrying on
    // interruption and failing on any other error or a zero count.
    while (size > 0) {
        ssize_t got = getrandom(out, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool FromDevice(unsigned char* out, size_t size) {
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (size > 0) {
        // End of file or an error leaves size above zero, which reports failure once the
        // descriptor is closed.
        ssize_t got = read(fd, out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out += got;
        size -= static_cast<size_t>(got);
    }
    close(fd);
    return size == 0;
}

} // namespace

void RandomBytes(void* out, size_t size) {
    unsigned char* bytes = static_cast<unsigned char*>(out);
    if (FromGetrandom(bytes, size) || FromDevice(bytes, size))
        return;
    // Last resort on a system without either: still different on every call.
    static std::atomic<uint64_t> counter{0};
    // The seed mixes the random device, the clock and a per-call counter plus the process id, so
    // two calls in the same clock tick, or in two processes, still seed differently.
    std::random_device device;
    std::seed_seq seed{
        static_cast<uint64_t>(device()),
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()),
        counter.fetch_add(1) + static_cast<uint64_t>(getpid())};
    std::mt19937_64 generator(seed);
    // Only the low byte of each 64-bit output is kept.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(generator());
}

} // namespace korv
