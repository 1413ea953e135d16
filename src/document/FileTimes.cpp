/*
 * Reads the clock and a file's modification time as nanoseconds since the epoch, and formats such
 * a value in local time.
 */
#include "document/FileTimes.h"

#include <chrono>
#include <ctime>
#include <sys/stat.h>

namespace korv {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool FileModTimeNs(const std::string& path, int64_t& ns) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // Seconds and nanoseconds are joined into one count, so that changes within the same second
    // stay distinct.
    ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

std::string FormatFileTime(int64_t ns) {
    const time_t seconds = static_cast<time_t>(ns / 1000000000);
    struct tm local {};
    if (!localtime_r(&seconds, &local))
        return std::string();
    char text[64];
    // The "-" flags drop the leading zero; strftime answers 0 when the text does not fit, which
    // gives an empty string.
    const size_t length = std::strftime(text, sizeof text, "%-I:%M:%S%p %-d-%b-%y", &local);
    return std::string(text, length);
}

} // namespace korv
