#include "ftp/ListLine.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

namespace korv {
namespace {

constexpr const char* kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
// Numbers read from a listing saturate here, so that any field gives a sane value.
constexpr int64_t kNumberLimit = 100000000000000000; // 1e17: ten times it still fits

// Decimal from exactly these characters; each adds its value minus '0' (no digit check, as
// servers send it), saturating both ways.
int64_t ReadNumber(const char* text, size_t length) {
    int64_t total = 0;
    for (size_t i = 0; i < length; ++i) {
        total = total * 10 + (static_cast<unsigned char>(text[i]) - '0');
        total = std::clamp(total, -kNumberLimit, kNumberLimit);
    }
    return total;
}

// 0 to 11, or -1.
int MonthIndex(const char* text, size_t length) {
    if (length != 3)
        return -1;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int i = 0; i < 3 && same; ++i) {
            const char want = kMonths[m][i];
            same = text[i] == want || text[i] == want - 'a' + 'A';
        }
        if (same)
            return m;
    }
    return -1;
}

// Local seconds of a date and time; the year is kept to what a calendar can count.
int64_t LocalSeconds(int64_t year, int month, int64_t day, int64_t hour, int64_t minute) {
    year = std::clamp<int64_t>(year, -1000000, 1000000);
    day = std::clamp<int64_t>(day, -100000, 100000);
    hour = std::clamp<int64_t>(hour, -100000, 100000);
    minute = std::clamp<int64_t>(minute, -100000, 100000);
    return CivilSeconds(year, month + 1, day) + hour * 3600 + minute * 60;
}

// A UNIX date without a year lies less than 350 days before now, in the first year that allows it.
int64_t GuessYear(int month, int64_t day, int64_t hour, int64_t minute, const ListingClock& clock) {
    for (int64_t year = clock.currentYear - 1; year <= clock.currentYear + 99; ++year) {
        const int64_t t = LocalSeconds(year, month, day, hour, minute);
        if (clock.nowLocal - t < 350 * int64_t{86400})
            return t;
    }
    return hour * 3600 + minute * 60;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool ParseEplf(const char* line, size_t length, ListLine& out, const ListingClock& clock) {
    size_t i = 1;
    while (i < length) {
        if (line[i] == '\t') {
            out.name = line + i + 1;
            out.nameLength = length - i - 1;
            out.format = kListEplf;
            return true;
        }
        size_t end = i;
        while (end < length && line[end] != ',' && line[end] != '\t')
            ++end;
        const char* fact = line + i;
        const size_t factLength = end - i;
        if (factLength > 0) {
            switch (fact[0]) {
            case '/':
                out.tryCwd = 1;
                break;
            case 'r':
                out.tryRetr = 1;
                break;
            case 's':
                out.sizeKind = 1;
                out.size = ReadNumber(fact + 1, factLength - 1);
                break;
            case 'm':
                // The fact is an instant: the local clock is ahead of it by the zone's offset,
                // which is the negated base.
                out.timeKind = 1;
                out.time = ReadNumber(fact + 1, factLength - 1) - clock.base;
                break;
            case 'i':
                out.idKind = 1;
                out.id = fact + 1;
                out.idLength = factLength - 1;
                break;
            default:
                break;
            }
        }
        i = end < length && line[end] == ',' ? end + 1 : end;
    }
    return false;
}

bool ParseUnix(const char* line, size_t length, ListLine& out, const ListingClock& clock) {
    if (line[0] == 'd')
        out.tryCwd = 1;
    if (line[0] == '-')
        out.tryRetr = 1;
    if (line[0] == 'l')
        out.tryCwd = out.tryRetr = 1;

    int state = 1;
    int month = 0;
    int64_t day = 0;
    size_t i = 0;
    while (i < length && state < 8) {
        while (i < length && line[i] == ' ')
            ++i;
        if (i >= length)
            break;
        const size_t start = i;
        while (i < length && line[i] != ' ')
            ++i;
        const char* field = line + start;
        const size_t fieldLength = i - start;
        switch (state) {
        case 1:
            state = 2;
            break;
        case 2:
            state = fieldLength == 6 && field[0] == 'f' ? 4 : 3;
            break;
        case 3:
            out.owner = field;
            state = 4;
            break;
        case 4:
            out.group = field;
            out.size = ReadNumber(field, fieldLength);
            state = 5;
            break;
        case 5:
            if (const int m = MonthIndex(field, fieldLength); m >= 0) {
                month = m;
                state = 6;
            } else {
                out.size = ReadNumber(field, fieldLength);
            }
            break;
        case 6:
            day = ReadNumber(field, fieldLength);
            state = 7;
            break;
        case 7:
            if (fieldLength == 4 && field[1] == ':') {
                out.time = GuessYear(month, day, ReadNumber(field, 1), ReadNumber(field + 2, 2), clock);
                out.timeKind = 2;
            } else if (fieldLength == 5 && field[2] == ':') {
                out.time = GuessYear(month, day, ReadNumber(field, 2), ReadNumber(field + 3, 2), clock);
                out.timeKind = 2;
            } else if (fieldLength >= 4) {
                out.time = LocalSeconds(ReadNumber(field, fieldLength), month, day, 0, 0);
                out.timeKind = 3;
            } else {
                return false;
            }
            // The name is everything after the one separator that follows this field.
            if (i + 1 > length)
                return false;
            out.name = line + std::min(i + 1, length);
            out.nameLength = length - std::min(i + 1, length);
            state = 8;
            break;
        default:
            break;
        }
    }
    if (state != 8)
        return false;
    out.sizeKind = 2;
    out.format = kListUnix;
    if (line[0] == 'l') {
        const std::string_view name(out.name, out.nameLength);
        if (const size_t arrow = name.find(" -> "); arrow != std::string_view::npos) {
            out.linkTarget = out.name + arrow + 4;
            out.linkTargetLength = out.nameLength - arrow - 4;
            out.nameLength = arrow;
        }
    }
    if ((line[1] == ' ' || line[1] == '[') && out.nameLength > 3 && std::memcmp(out.name, "   ", 3) == 0) {
        out.name += 3;
        out.nameLength -= 3;
        out.format = kListNetWare;
    }
    return true;
}

// Reads a run of characters that are not in `stops`; answers its end.
size_t Until(const char* line, size_t length, size_t i, const char* stops) {
    while (i < length && !std::strchr(stops, line[i]))
        ++i;
    return i;
}

bool ParseVms(const char* line, size_t length, const char* semicolon, ListLine& out) {
    out.name = line;
    out.nameLength = static_cast<size_t>(semicolon - line);
    if (out.nameLength > 4 && std::memcmp(out.name + out.nameLength - 4, ".DIR", 4) == 0) {
        out.nameLength -= 4;
        out.tryCwd = 1;
    } else {
        out.tryRetr = 1;
    }
    // The date is the third field: after the name and the block count.
    size_t i = 0;
    for (int field = 0; field < 2; ++field) {
        i = Until(line, length, i, " \t");
        while (i < length && IsBlank(line[i]))
            ++i;
    }
    if (i >= length)
        return false;
    size_t end = Until(line, length, i, "-");
    if (end >= length)
        return false;
    const int64_t day = ReadNumber(line + i, end - i);
    i = end + 1;
    end = Until(line, length, i, "-");
    if (end >= length)
        return false;
    const int month = MonthIndex(line + i, end - i);
    if (month < 0)
        return false;
    i = end + 1;
    end = Until(line, length, i, " \t");
    if (end >= length)
        return false;
    const int64_t year = ReadNumber(line + i, end - i);
    i = end;
    while (i < length && IsBlank(line[i]))
        ++i;
    end = Until(line, length, i, ":");
    if (end >= length)
        return false;
    const int64_t hour = ReadNumber(line + i, end - i);
    i = end + 1;
    end = Until(line, length, i, ": \t");
    if (end >= length)
        return false;
    const int64_t minute = ReadNumber(line + i, end - i);
    out.format = line[end] == ':' ? kListVms : kListMultiNet;
    out.time = LocalSeconds(year, month, day, hour, minute);
    out.timeKind = 2;
    return true;
}

bool ParseMsdos(const char* line, size_t length, ListLine& out) {
    size_t i = 0;
    size_t end = Until(line, length, i, "-");
    if (end >= length)
        return false;
    const int64_t month = ReadNumber(line + i, end - i);
    i = end + 1;
    end = Until(line, length, i, "-");
    if (end >= length)
        return false;
    const int64_t day = ReadNumber(line + i, end - i);
    i = end + 1;
    end = Until(line, length, i, " \t");
    if (end >= length)
        return false;
    int64_t year = ReadNumber(line + i, end - i);
    if (year < 50)
        year += 2000;
    if (year < 1000)
        year += 1900;
    i = end;
    while (i < length && IsBlank(line[i]))
        ++i;
    end = Until(line, length, i, ":");
    if (end >= length)
        return false;
    int64_t hour = ReadNumber(line + i, end - i);
    i = end + 1;
    end = Until(line, length, i, "APap \t");
    if (end >= length)
        return false;
    const int64_t minute = ReadNumber(line + i, end - i);
    i = end;
    // Servers on a 24-hour clock send no AM or PM.
    if (line[i] == 'A' || line[i] == 'a' || line[i] == 'P' || line[i] == 'p') {
        if (hour == 12)
            hour = 0;
        if (line[i] == 'P' || line[i] == 'p')
            hour += 12;
        ++i;
        if (i < length && (line[i] == 'M' || line[i] == 'm'))
            ++i;
    }
    while (i < length && IsBlank(line[i]))
        ++i;
    if (i >= length)
        return false;
    end = Until(line, length, i, " \t");
    if (line[i] == '<') {
        out.tryCwd = 1;
    } else {
        out.tryRetr = 1;
        out.sizeKind = 1;
        out.size = ReadNumber(line + i, end - i);
    }
    i = end;
    while (i < length && IsBlank(line[i]))
        ++i;
    if (i >= length)
        return false;
    out.name = line + i;
    out.nameLength = length - i;
    out.format = kListMsdos;
    out.timeKind = 2;
    const int monthIndex = static_cast<int>(std::clamp<int64_t>(month, -1000000, 1000000)) - 1;
    out.time = LocalSeconds(year, monthIndex, day, hour, minute);
    return true;
}

} // namespace

int64_t CivilSeconds(int64_t year, int64_t month, int64_t day) {
    // Months before March belong to the previous year's count, so that the leap day is last.
    if (month <= 2) {
        year -= 1;
        month += 9;
    } else {
        month -= 3;
    }
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * month + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return (era * 146097 + dayOfEra - 719468) * 86400;
}

const ListingClock& ListingClock::System() {
    static const ListingClock clock = [] {
        ListingClock c;
        const time_t zero = 0;
        struct tm local {};
        localtime_r(&zero, &local);
        c.base = -(CivilSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                   local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        const time_t now = ::time(nullptr);
        struct tm today {};
        localtime_r(&now, &today);
        c.currentYear = today.tm_year + 1900;
        c.nowLocal = static_cast<int64_t>(now) - c.base;
        return c;
    }();
    return clock;
}

ListingClock ListingClock::At(int year, int month, int day, int hour, int minute, int64_t base) {
    ListingClock c;
    c.base = base;
    c.currentYear = year;
    c.nowLocal = CivilSeconds(year, month, day) + hour * 3600 + minute * 60;
    return c;
}

int ParseListLine(const char* line, size_t length, ListLine& out, const ListingClock& clock) {
    out = ListLine{};
    if (!line || length < 2)
        return 0;
    bool parsed = false;
    switch (line[0]) {
    case '+':
        parsed = ParseEplf(line, length, out, clock);
        break;
    case '-':
    case 'b':
    case 'c':
    case 'd':
    case 'l':
    case 'p':
    case 's':
        parsed = ParseUnix(line, length, out, clock);
        break;
    default:
        if (const void* semicolon = std::memchr(line, ';', length))
            parsed = ParseVms(line, length, static_cast<const char*>(semicolon), out);
        else if (line[0] >= '0' && line[0] <= '9')
            parsed = ParseMsdos(line, length, out);
        break;
    }
    if (!parsed) {
        out = ListLine{};
        return 0;
    }
    return out.format;
}

} // namespace korv
