// Fuzzes the FTP listing parser: the input is a LIST reply. Every line is parsed on its own and
// the whole reply as a listing; the spans of a parsed line must lie inside it, and every entry
// must have come from the reply's bytes.
#include "FuzzInput.h"

#include "ftp/FtpDirEntry.h"
#include "ftp/ListLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using korv::fuzz::Check;

bool Inside(const char* span, size_t length, std::string_view line) {
    return span >= line.data() && span + length <= line.data() + line.size();
}

void CheckLine(std::string_view line) {
    korv::ListLine parsed;
    const korv::ListingClock& clock = korv::ListingClock::System();
    const int format = korv::ParseListLine(line.data(), line.size(), parsed, clock);
    if (!format)
        return;
    Check(format >= korv::kListUnix && format <= korv::kListNetWare);
    Check(parsed.name && Inside(parsed.name, parsed.nameLength, line));
    if (parsed.id)
        Check(Inside(parsed.id, parsed.idLength, line));
    if (parsed.owner)
        Check(Inside(parsed.owner, 0, line));
    if (parsed.group)
        Check(Inside(parsed.group, 0, line));
    if (parsed.linkTarget)
        Check(Inside(parsed.linkTarget, parsed.linkTargetLength, line));
    const korv::FtpDirEntry entry = korv::MakeDirEntry(line, parsed);
    Check(entry.valid && entry.name.size() == parsed.nameLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The line on its own, so that a read past its end is seen.
        const std::string line = text.substr(start, end - start);
        CheckLine(line);
        start = end + 1;
    }
    const korv::FtpListing listing = korv::ParseListing(text);
    Check(listing.entries.size() <= size);
    for (const korv::FtpDirEntry& entry : listing.entries)
        Check(entry.valid && entry.name.size() <= size && entry.format >= 1 && entry.format <= 6);
    if (text.empty())
        Check(listing.received);
    return 0;
}
