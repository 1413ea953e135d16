/*
 * Writes a line buffer out as the bytes of its file. Terminator picks each line's end, and
 * DocumentTextSize adds up the line lengths and ends. WriteDocumentText packs lines and their ends
 * into one reused piece and hands it to the sink whenever the next line would overflow it.
 * DocumentText runs the same path with a sink that appends to a string reserved at the exact size.
 */
#include "document/DocumentWriter.h"

#include "document/LineBuffer.h"
#include "document/LineEnd.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace korv {
namespace {

constexpr size_t kPieceSize = size_t(1) << 20;

// The terminator written after a line that is not the last: by the file type, or by the line's
// own kind in a "Binary" file; "\r\n" for every value but "UNIX" and "Mac".
std::string_view Terminator(const LineBuffer& buffer, int line, int fileType) {
    // In a Binary file each line keeps the end it was read with; otherwise the file type applies
    // to every line.
    const int kind = fileType == kLineEndBinary ? buffer.LineEndKind(line) : fileType;
    if (kind == kLineEndUnix)
        return "\n";
    if (kind == kLineEndMac)
        return "\r";
    return "\r\n";
}

} // namespace

uint64_t DocumentTextSize(const LineBuffer& buffer, int fileType) {
    const int count = buffer.LineCount();
    uint64_t size = 0;
    // Example: lines "ab", "c" and "" as DOS give 2 + 2 + 1 + 2 + 0 = 7 bytes, the last line
    // having no terminator.
    for (int line = 0; line < count; ++line) {
        size += static_cast<uint64_t>(buffer.LineLength(line));
        if (line + 1 < count)
            size += Terminator(buffer, line, fileType).size();
    }
    return size;
}

bool WriteDocumentText(const LineBuffer& buffer, int fileType,
                       const std::function<bool(const char* data, size_t size)>& sink) {
    // A small document needs no more room than its own text.
    size_t pieceSize = kPieceSize;
    // The +1 keeps the piece at least one byte long when the text is empty.
    if (buffer.LineCount() < 4096)
        pieceSize =
            static_cast<size_t>(std::min<uint64_t>(kPieceSize, DocumentTextSize(buffer, fileType) + 1));
    // Left uninitialised: only the first `used` bytes are ever handed to the sink.
    const std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(pieceSize);
    size_t used = 0;
    auto flush = [&]() {
        // An empty piece is not passed on; `used` resets even when the sink refuses.
        const bool ok = used == 0 || sink(piece.get(), used);
        used = 0;
        return ok;
    };
    const int count = buffer.LineCount();
    for (int line = 0; line < count; ++line) {
        const std::string_view text = buffer.LineText(line);
        const std::string_view end =
            line + 1 < count ? Terminator(buffer, line, fileType) : std::string_view();
        // A line and its end go into the piece together when they fit; otherwise the piece is
        // flushed first.
        if (used + text.size() + end.size() > pieceSize) {
            if (!flush())
                return false;
            // A line longer than a whole piece bypasses it: with a 1 MiB piece, a 3 MiB line goes
            // to the sink in two calls, the text and then its end.
            if (text.size() + end.size() > pieceSize) {
                if (!sink(text.data(), text.size()) || (!end.empty() && !sink(end.data(), end.size())))
                    return false;
                continue;
            }
        }
        if (!text.empty())
            std::memcpy(piece.get() + used, text.data(), text.size());
        used += text.size();
        if (!end.empty())
            std::memcpy(piece.get() + used, end.data(), end.size());
        used += end.size();
    }
    // Hands over what remains in the piece; its answer is the result.
    return flush();
}

std::string DocumentText(const LineBuffer& buffer, int fileType) {
    std::string text;
    text.reserve(DocumentTextSize(buffer, fileType));
    // This sink never refuses, so the writer's answer carries nothing here.
    WriteDocumentText(buffer, fileType, [&](const char* data, size_t size) {
        text.append(data, size);
        return true;
    });
    return text;
}

} // namespace korv
