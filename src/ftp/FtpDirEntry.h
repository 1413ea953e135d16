// One entry of a remote directory as the session keeps it, and the reading of a whole LIST reply
// into entries: lines cut at CR and LF, each parsed (ListLine), VMS entries that wrap onto a
// second line joined, an empty directory ("total 0") an empty listing.
#pragma once

#include "ftp/ListLine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// The format numbers users see.
enum FtpListFormat {
    kFtpFormatUnknown = 0,
    kFtpFormatUnix = 1,
    kFtpFormatMsdos = 2,
    kFtpFormatEplf = 3,
    kFtpFormatMultiNet = 4,
    kFtpFormatVms = 5,
    kFtpFormatNetWare = 6,
};

struct FtpDirEntry {
    std::string name;
    int64_t size = 0;
    int64_t time = 0; // seconds since 1970-01-01 on the local clock (format it as UTC)
    bool isDirectory = false;
    bool isLink = false;
    bool valid = false;
    std::string attributes;
    std::string owner;
    std::string group;
    // Where a link points (shown by the properties); empty for anything else.
    std::string linkTarget;
    int format = kFtpFormatUnknown;

    // A directory, or a link that may lead to one (the server decides when it is entered).
    bool CanEnter() const { return isDirectory || isLink; }
};

// "Unknown", "UNIX", "MSDOS", "EPLF", "MultiNet", "VMS", "NetWare"; "*** INVALID ***" otherwise.
const char* FtpFormatName(int format);

// The entry of a parsed line (`line` is the text the spans of `parsed` point into).
FtpDirEntry MakeDirEntry(std::string_view line, const ListLine& parsed);

struct FtpListing {
    std::vector<FtpDirEntry> entries;
    // At least one entry, an empty reply, or nothing but "total" lines.
    bool received = false;
};

// Lines past this many are not read (a listing has a byte bound at the session too).
inline constexpr size_t kMaxListingEntries = 1000000;

FtpListing ParseListing(std::string_view data, const ListingClock& clock = ListingClock::System());

} // namespace korv
