// The listing parser: one line of each server kind, the times and the year guess, the mapping to
// directory entries, and the listings users really get (empty, wrapped VMS names, links).
#include "ftp/FtpDirEntry.h"
#include "ftp/ListLine.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace {

// Now: 13 December 2026, 12:00 on the local clock, one hour ahead of UTC.
const ListingClock kClock = ListingClock::At(2026, 12, 13, 12, 0, -3600);

// Seconds since 1970 for a civil date and time, counted as if the clock read UTC; entry times are
// compared in this local-clock form, so Local(1970, 1, 1, 1, 0) is 3600.
int64_t Local(int year, int month, int day, int hour = 0, int minute = 0) {
    return CivilSeconds(year, month, day) + hour * 3600 + minute * 60;
}

// Runs one line through the same two steps a listing takes, parse and then map, with the fixed
// clock. A zero format means the line was not an entry, and a default-constructed entry comes back
// instead of a mapped one. The format is handed out for tests that want it.
FtpDirEntry Entry(const std::string& line, int* parserFormat = nullptr) {
    ListLine parsed;
    const int format = ParseListLine(line.data(), line.size(), parsed, kClock);
    if (parserFormat)
        *parserFormat = format;
    if (!format)
        return FtpDirEntry{};
    return MakeDirEntry(line, parsed);
}

// Dates before 1970 come out negative, and 2024's leap day is a whole day, so CivilSeconds has to
// work on both sides of the epoch and keep the Gregorian leap rule.
TEST(ListingParser, CivilDatesCountFromTheEpoch) {
    EXPECT_EQ(CivilSeconds(1970, 1, 1), 0);
    EXPECT_EQ(CivilSeconds(2000, 3, 1), 951868800);
    EXPECT_EQ(CivilSeconds(1969, 12, 31), -86400);
    EXPECT_EQ(CivilSeconds(2024, 2, 29) + 86400, CivilSeconds(2024, 3, 1));
}

struct LineCase {
    const char* line;
    const char* name;
    int format; // as users see it
    bool directory;
    bool link;
    int64_t size;
    // Zero skips the time check; the EPLF lines without an m field use it.
    int64_t time;
};

// With now at 13 December 2026, Dec 30 of 2025 lies 348 days back and is taken. Dec 20 of 2025
// would lie 358 days back, so 2026 is taken instead, a week ahead. In the format 2 lines, 12:30AM
// reads as hour 0 and 12:10PM as hour 12, and the two-digit years 98 and 21 read as 1998 and 2021.
// The VMS line with seconds expects its time with the 33 seconds left out.
TEST(ListingParser, EachServerKindGivesItsEntry) {
    const LineCase cases[] = {
        {"-rw-r--r--   1 owner    group       1234 Jan 15 10:30 readme.txt", "readme.txt", 1, false, false,
         1234, Local(2026, 1, 15, 10, 30)},
        // The first year, from last year on, that puts the date less than 350 days back.
        {"-rw-r--r--   1 owner    group          5 Dec 30 10:30 old.txt", "old.txt", 1, false, false, 5,
         Local(2025, 12, 30, 10, 30)},
        {"-rw-r--r--   1 owner    group          5 Dec 20 10:30 soon.txt", "soon.txt", 1, false, false, 5,
         Local(2026, 12, 20, 10, 30)},
        {"-rw-r--r--   1 owner    group          5 Jan  2  9:05 early", "early", 1, false, false, 5,
         Local(2026, 1, 2, 9, 5)},
        {"drwxr-xr-x   2 owner    group        512 Mar  3  1999 src", "src", 1, true, false, 512,
         Local(1999, 3, 3)},
        {"drwxr-xr-x   2 owner    group        512 MAR  3  1999 two words", "two words", 1, true, false, 512,
         Local(1999, 3, 3)},
        {"lrwxrwxrwx   1 owner    group          7 Feb  1 09:00 bin -> usr/bin", "bin", 1, false, true, 7,
         Local(2026, 2, 1, 9, 0)},
        // A size above 4 GB stays whole.
        {"-rw-r--r--   1 o g 6442450944 Jan 15 10:30 big.iso", "big.iso", 1, false, false, 6442450944LL,
         Local(2026, 1, 15, 10, 30)},
        // "folder" listings: no link count.
        {"drwxrwxrwx folder        0 Jan 15 10:30 Stuff", "Stuff", 1, true, false, 0,
         Local(2026, 1, 15, 10, 30)},
        {"01-15-98  09:05PM       <DIR>          docs", "docs", 2, true, false, 0, Local(1998, 1, 15, 21, 5)},
        {"01-15-98  12:30AM                 42 a b.txt", "a b.txt", 2, false, false, 42,
         Local(1998, 1, 15, 0, 30)},
        {"03-04-21  12:10PM                 42 noon", "noon", 2, false, false, 42, Local(2021, 3, 4, 12, 10)},
        {"03-04-2021  17:10                 42 iis24", "iis24", 2, false, false, 42,
         Local(2021, 3, 4, 17, 10)},
        {"+r,s280,\tindex.html", "index.html", 3, false, false, 280, 0},
        {"+/,\tpub", "pub", 3, true, false, 0, 0},
        {"CORE.DIR;1  1 8-JUN-2004 16:09 [SYSTEM] (RWE,RWE,RE,RE)", "CORE", 4, true, false, 0,
         Local(2004, 6, 8, 16, 9)},
        {"CORE.DIR;1  1 8-JUN-2004 16:09:33 [SYSTEM] (RWE,RWE,RE,RE)", "CORE", 5, true, false, 0,
         Local(2004, 6, 8, 16, 9)},
        {"LOGIN.COM;2  3 8-jun-2004 16:09 [SYSTEM] (RWE,RWE,RE,RE)", "LOGIN.COM", 4, false, false, 0,
         Local(2004, 6, 8, 16, 9)},
        {"d [R----F--] supervisor            512       Jan 16 18:53    login", "login", 6, true, false, 512,
         Local(2026, 1, 16, 18, 53)},
    };
    // SCOPED_TRACE puts the line into every failure inside the loop, and the ASSERT stops at an
    // unparsed line so the field checks do not pile up on an empty entry.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const FtpDirEntry entry = Entry(c.line);
        ASSERT_TRUE(entry.valid);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.format, c.format);
        EXPECT_EQ(entry.isDirectory, c.directory);
        EXPECT_EQ(entry.isLink, c.link);
        EXPECT_EQ(entry.size, c.size);
        if (c.time)
            EXPECT_EQ(entry.time, c.time);
    }
}

// A link is not a directory by its flags, yet CanEnter still says it can be entered.
TEST(ListingParser, UnixLinesKeepOwnerGroupAttributesAndLinkTarget) {
    FtpDirEntry file = Entry("-rw-r--r--   1 owner    group       1234 Jan 15 10:30 readme.txt");
    EXPECT_EQ(file.owner, "owner");
    EXPECT_EQ(file.group, "group");
    EXPECT_EQ(file.attributes, "-rw-r--r--");
    EXPECT_EQ(FtpFormatName(file.format), std::string("UNIX"));

    FtpDirEntry link = Entry("lrwxrwxrwx   1 owner    group          7 Feb  1 09:00 bin -> usr/bin");
    EXPECT_EQ(link.linkTarget, "usr/bin");
    EXPECT_TRUE(link.CanEnter());

    FtpDirEntry netware = Entry("d [R----F--] supervisor            512       Jan 16 18:53    login");
    EXPECT_EQ(netware.attributes, "[R----F--]");
    EXPECT_EQ(FtpFormatName(netware.format), std::string("NetWare"));
}

// The EPLF m field is an instant in UTC seconds, so the entry's time gains the clock's hour to
// read on the local clock. The i field is kept as given, dot included.
TEST(ListingParser, EplfTimesAreInstantsShownOnTheLocalClock) {
    // 825718503 is 1996-03-01 22:15:03 UTC; the local clock is one hour ahead.
    const FtpDirEntry entry = Entry("+i8388621.48594,m825718503,r,s280,\tdjb.html");
    EXPECT_EQ(entry.time, 825718503 + 3600);
    ListLine parsed;
    const std::string line = "+i8388621.48594,m825718503,r,s280,\tdjb.html";
    ASSERT_TRUE(ParseListLine(line.data(), line.size(), parsed, kClock));
    // The id comes back as a pointer and a length, hence the string built from both.
    EXPECT_EQ(std::string(parsed.id, parsed.idLength), "8388621.48594");
    EXPECT_EQ(parsed.timeKind, 1);
}

// Every line here must return format 0: headers such as "total 12", lines too short to hold the
// fields, month names that are not known three-letter months, and lines that end before the name.
TEST(ListingParser, LinesThatAreNotEntriesDoNotParse) {
    const char* lines[] = {
        "total 12",
        "x",
        "",
        "-rw-r--r--   1 owner    group       1234 Janu 15 10:30 readme.txt", // four-letter month
        "-rw-r--r--   1 owner    group       1234 Jan 15 103 name",          // short year field
        "-rw-r--r--   1 owner    group       1234 Jan 15 10:30",             // no name
        "+r,s280,index.html",                                                // EPLF without a tab
        "CORE.DIR;1  1 8-JUX-2004 16:09 [SYSTEM]",                           // unknown month
        "CORE.DIR;1  1 8-JUN-2004",                                          // runs off the end
        "01-15-98  09:05PM",
        "12 nothing here",
    };
    for (const char* line : lines) {
        ListLine parsed;
        EXPECT_EQ(ParseListLine(line, std::char_traits<char>::length(line), parsed, kClock), 0) << line;
    }
    // A format number past the known ones gets a name marking it invalid instead of failing.
    EXPECT_STREQ(FtpFormatName(7), "*** INVALID ***");
}

// received tells a listing that was read apart from one in which nothing parsed. An empty input or
// a lone total line counts as received with no entries, while lines that are all garbage do not.
TEST(ListingParser, ListingsUsersReallyGet) {
    // An empty UNIX directory is an empty listing, not a failure.
    FtpListing empty = ParseListing("total 0\r\n", kClock);
    EXPECT_TRUE(empty.received);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(ParseListing("", kClock).received);
    EXPECT_FALSE(ParseListing("garbage\r\nmore garbage\r\n", kClock).received);

    // Lines end in CR LF, LF or CR alike; lines that do not parse are dropped.
    FtpListing mixed = ParseListing("total 8\r\n"
                                    "drwxr-xr-x 2 u g 4096 Jan 15 10:30 dir\n"
                                    "garbage\r"
                                    "-rw-r--r-- 1 u g 3 Jan 15 10:30 file\r\n",
                                    kClock);
    // The bare CR after "garbage" still ends that line, so the file line that follows starts a
    // line of its own and parses.
    ASSERT_TRUE(mixed.received);
    ASSERT_EQ(mixed.entries.size(), 2u);
    EXPECT_EQ(mixed.entries[0].name, "dir");
    EXPECT_EQ(mixed.entries[1].name, "file");

    // A VMS name too long for its column wraps; the two lines are one entry.
    FtpListing vms = ParseListing("A_VERY_LONG_FILE_NAME_INDEED.TXT;1\r\n"
                                  "                    3  8-JUN-2004 16:09 [SYSTEM] (RWE,RWE,RE,RE)\r\n"
                                  "SHORT.DIR;1  1 8-JUN-2004 16:09 [SYSTEM] (RWE,RWE,RE,RE)\r\n",
                                  kClock);
    ASSERT_EQ(vms.entries.size(), 2u);
    EXPECT_EQ(vms.entries[0].name, "A_VERY_LONG_FILE_NAME_INDEED.TXT");
    EXPECT_EQ(vms.entries[0].time, Local(2004, 6, 8, 16, 9));
    // The .DIR;1 suffix is cut from the name and makes the entry a directory.
    EXPECT_EQ(vms.entries[1].name, "SHORT");
    EXPECT_TRUE(vms.entries[1].isDirectory);
}

} // namespace
} // namespace korv
