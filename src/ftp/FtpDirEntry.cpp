/*
 * Turns the raw text of a LIST reply into directory entries: ParseListing cuts it into lines and
 * hands each to ParseListLine, and MakeDirEntry copies the parsed spans into owned strings, adding
 * attributes and owner for UNIX and NetWare lines. The spans point into the text parsed, so
 * MakeDirEntry must get that same text.
 */
#include "ftp/FtpDirEntry.h"

#include <algorithm>

namespace korv {
namespace {

// `start` must point into `line`; the word runs to the next space or the line's end, and a null
// start gives an empty word.
std::string WordAt(std::string_view line, const char* start) {
    if (!start)
        return std::string();
    const size_t from = static_cast<size_t>(start - line.data());
    const size_t end = std::min(line.find(' ', from), line.size());
    return std::string(line.substr(from, end - from));
}

// "total 12": the block count UNIX servers put first, nothing of the directory's own.
bool IsTotalLine(std::string_view line) {
    // Only "total " followed by nothing but digits and spaces counts; "total" without the space
    // does not.
    if (line.substr(0, 6) != "total ")
        return false;
    return std::all_of(line.begin() + 6, line.end(),
                       [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

// A VMS name too long for its column stands alone; the rest of the entry is on the next line.
bool IsWrappedVmsName(std::string_view line) {
    return line.find(';') != std::string_view::npos && line.find_first_of(" \t") == std::string_view::npos;
}

} // namespace

const char* FtpFormatName(int format) {
    switch (format) {
    case kFtpFormatUnknown:
        return "Unknown";
    case kFtpFormatUnix:
        return "UNIX";
    case kFtpFormatMsdos:
        return "MSDOS";
    case kFtpFormatEplf:
        return "EPLF";
    case kFtpFormatMultiNet:
        return "MultiNet";
    case kFtpFormatVms:
        return "VMS";
    case kFtpFormatNetWare:
        return "NetWare";
    default:
        return "*** INVALID ***";
    }
}

FtpDirEntry MakeDirEntry(std::string_view line, const ListLine& parsed) {
    FtpDirEntry entry;
    entry.name.assign(parsed.name, parsed.nameLength);
    entry.size = parsed.size;
    entry.time = parsed.time;
    entry.isDirectory = parsed.tryCwd != 0;
    entry.valid = true;
    // VMS and MultiNet codes are translated; the other known codes are stored as they are, so they
    // must equal the kFtpFormat numbers for FtpFormatName to name them right.
    switch (parsed.format) {
    case kListVms:
        entry.format = kFtpFormatVms;
        break;
    case kListMultiNet:
        entry.format = kFtpFormatMultiNet;
        break;
    case kListUnix:
    case kListMsdos:
    case kListEplf:
    case kListNetWare:
        entry.format = parsed.format;
        break;
    default:
        entry.format = kFtpFormatUnknown;
        break;
    }
    if (parsed.format == kListUnix) {
        // A UNIX line open to both CWD and RETR is taken as a link and not marked a directory,
        // though CanEnter still lets the user try it.
        entry.isLink = parsed.tryCwd && parsed.tryRetr;
        if (entry.isLink)
            entry.isDirectory = false;
        entry.attributes = std::string(line.substr(0, 10));
        entry.owner = WordAt(line, parsed.owner);
        entry.group = WordAt(line, parsed.group);
        if (parsed.linkTarget)
            entry.linkTarget.assign(parsed.linkTarget, parsed.linkTargetLength);
    } else if (parsed.format == kListNetWare) {
        // NetWare rights start two characters in; the min keeps substr from throwing on a line
        // shorter than two.
        entry.attributes = std::string(line.substr(std::min<size_t>(2, line.size()), 10));
        entry.isDirectory = !line.empty() && line[0] == 'd';
        // The field after the rights is the owner; the next is already the size.
        entry.owner = WordAt(line, parsed.owner);
    }
    return entry;
}

FtpListing ParseListing(std::string_view data, const ListingClock& clock) {
    FtpListing listing;
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < data.size()) {
        const size_t end = std::min(data.find_first_of("\r\n", start), data.size());
        // Skipping empty spans keeps a CRLF pair, or a blank line, from becoming an empty line.
        if (end > start)
            lines.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    bool onlyTotals = true;
    std::string joined;
    for (size_t i = 0; i < lines.size() && listing.entries.size() < kMaxListingEntries; ++i) {
        std::string_view line = lines[i];
        ListLine parsed;
        if (IsWrappedVmsName(line) && i + 1 < lines.size() && !lines[i + 1].empty() &&
            (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t')) {
            // The joined text outlives the parse and MakeDirEntry, whose spans point inside it; if
            // the pair does not parse, the first line is tried alone below.
            joined.assign(line);
            joined += ' ';
            joined.append(lines[i + 1]);
            if (ParseListLine(joined.data(), joined.size(), parsed, clock)) {
                listing.entries.push_back(MakeDirEntry(joined, parsed));
                ++i;
                continue;
            }
        }
        if (ParseListLine(line.data(), line.size(), parsed, clock))
            listing.entries.push_back(MakeDirEntry(line, parsed));
        else if (!IsTotalLine(line))
            onlyTotals = false;
    }
    // "total 0" alone, or an empty reply, gives received with no entries; with no entries, any
    // line neither parsed nor a total line makes it false.
    listing.received = !listing.entries.empty() || onlyTotals;
    return listing;
}

} // namespace korv
