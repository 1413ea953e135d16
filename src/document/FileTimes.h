// File and clock times as nanoseconds since the epoch, so that a change made within the same
// second is still seen, and their display form ("3:07:45PM 9-Mar-24").
#pragma once

#include <cstdint>
#include <string>

namespace korv {

int64_t NowNs();
// The modification time of what the path names (a link is followed); false when it cannot be
// examined.
bool FileModTimeNs(const std::string& path, int64_t& ns);
// Local time as "%#I:%M:%S%p %#d-%b-%y" (hour and day without leading zero).
std::string FormatFileTime(int64_t ns);

} // namespace korv
