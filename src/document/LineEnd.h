// Line-end kinds. The same numbers name a document's file type, where kLineEndBinary means mixed
// ("Binary"); the numbers are stored in files and settings. As an argument to the copying and
// counting operations, a kind whose terminator is empty (kLineEndBinary, kLineEndNone, or anything
// unknown) means "each line's own terminator".
#pragma once

#include <string_view>

namespace korv {

enum LineEndKind : int {
    kLineEndUnix = 0,   // "\n"
    kLineEndDos = 1,    // "\r\n"
    kLineEndMac = 2,    // "\r"
    kLineEndBinary = 3, // mixed: never the kind of a line
    kLineEndNone = 4,   // no terminator: the last line of a file without a final line end
};

inline std::string_view LineEndText(int kind) {
    switch (kind) {
    case kLineEndUnix:
        return "\n";
    case kLineEndDos:
        return "\r\n";
    case kLineEndMac:
        return "\r";
    default:
        return {};
    }
}

inline int LineEndLength(int kind) {
    return static_cast<int>(LineEndText(kind).size());
}

} // namespace korv
