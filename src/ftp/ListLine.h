// One line of a LIST reply, taken apart: the name, whether it may be a directory or a file, the
// size, the time and, for some servers, the owner and group. Spans point into the parsed line.
// ParseListLine understands UNIX, NetWare, MSDOS, EPLF, MultiNet and VMS lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korv {

// The parser's own format numbers (the mapping to the numbers users see is in FtpDirEntry).
enum ListLineFormat {
    kListUnknown = 0,
    kListUnix = 1,
    kListMsdos = 2,
    kListEplf = 3,
    kListVms = 4,      // time with seconds
    kListMultiNet = 5, // time without seconds
    kListNetWare = 6,
};

struct ListLine {
    const char* name = nullptr;
    size_t nameLength = 0;
    int tryCwd = 0;   // 1: may be a directory
    int tryRetr = 0;  // 1: may be a file
    int sizeKind = 0; // 0 unknown, 1 EPLF or MSDOS byte count, 2 UNIX byte count
    int64_t size = 0;
    int timeKind = 0; // 0 unknown, 1 EPLF, 2 local date and time, 3 local date only
    int64_t time = 0; // seconds since 1970-01-01 on the local clock
    int idKind = 0;   // 1: an EPLF identifier is present
    const char* id = nullptr;
    size_t idLength = 0;
    const char* owner = nullptr; // UNIX lines: up to the next space
    const char* group = nullptr;
    // A UNIX link's target (after " -> "); empty otherwise.
    const char* linkTarget = nullptr;
    size_t linkTargetLength = 0;
    int format = kListUnknown;
};

// What the times of a listing are worked out against: the local clock now, the current year and
// the local time base (the negated local clock reading of instant 0).
struct ListingClock {
    int64_t nowLocal = 0;
    int64_t currentYear = 1970;
    int64_t base = 0;

    // The system's clock and zone, worked out once per run.
    static const ListingClock& System();
    // A clock at the given local date and time, with the given base (tests).
    static ListingClock At(int year, int month, int day, int hour, int minute, int64_t base);
};

// Seconds from 1970-01-01 to the civil date (proleptic Gregorian); months 1 to 12.
int64_t CivilSeconds(int64_t year, int64_t month, int64_t day);

// Answers the format (non-zero) when the line parses; 0 leaves `out` undefined.
int ParseListLine(const char* line, size_t length, ListLine& out,
                  const ListingClock& clock = ListingClock::System());

} // namespace korv
