// Drives a document's buffer with a script of edits read from the input and checks, after each
// one, what must always hold: an insert reads back as the bytes inserted, deleting it again gives
// back the document's bytes (the joined line given its own end again, as an undo does), a deletion
// undone by re-inserting its text does the same, and the
// counting, copying and walking operations agree with each other.
#include "FuzzInput.h"

#include "document/CTextDoc.h"
#include "document/LineEnd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using korv::fuzz::Check;

class Script : public korv::fuzz::FuzzInput {
public:
    using FuzzInput::FuzzInput;
    std::string Text() { return CountedText(48); }
    // Positions mostly inside the document, some past its ends.
    korv::TEXTPOS Pos(const korv::LineBuffer& buffer) {
        const int line = static_cast<int>(Byte()) % (buffer.LineCount() + 2) - 1;
        const int col = static_cast<int>(Byte()) % (buffer.LineLength(line) + 3) - 1;
        return {line, col};
    }
};

std::string All(const korv::LineBuffer& buffer) {
    return buffer.CopyRange({0, 0}, {-1, 0}, korv::kLineEndNone);
}

void CheckConsistent(const korv::LineBuffer& buffer) {
    const std::string all = All(buffer);
    Check(buffer.RangeLength({0, 0}, {-1, 0}, korv::kLineEndNone) == static_cast<int64_t>(all.size()));
    // Lines whose terminator is empty make two positions one offset apart: compare offsets.
    const korv::TEXTPOS end =
        buffer.OffsetPosition({0, 0}, static_cast<int64_t>(all.size()), korv::kLineEndNone);
    Check(buffer.RangeLength({0, 0}, end, korv::kLineEndNone) == static_cast<int64_t>(all.size()));
    for (int line = 0; line < buffer.LineCount(); ++line) {
        Check(buffer.LineLength(line) <= buffer.LongestLine());
        Check(buffer.LineEndKind(line) != korv::kLineEndBinary);
    }
    buffer.CheckInvariants();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script script(data, size);
    korv::CTextDoc doc;
    korv::LineBuffer& buffer = doc.Buffer();
    for (int steps = 0; !script.Done() && steps < 64; ++steps) {
        switch (script.Byte() % 6) {
        case 0: { // insert, read back, take out again, put back
            korv::TEXTPOS at = script.Pos(buffer);
            const std::string text = script.Text();
            const std::string before = All(buffer);
            const int longest = buffer.LongestLine();
            buffer.ClampPosition(at);
            const korv::LineEndKind kindAt = buffer.LineEndKind(at.line);
            const korv::TEXTPOS after = doc.InsertText(at, text);
            Check(buffer.LongestLine() >= longest);
            if (text.empty())
                break;
            Check(buffer.CopyRange(at, after, korv::kLineEndNone) == text);
            Check(All(buffer).size() == before.size() + text.size());
            if (script.Byte() % 2) {
                // The join keeps the first line's end: the line gets its own back, as an undo does.
                Check(doc.DeleteText(at, after));
                buffer.SetLineEndKind(at.line, kindAt);
                Check(All(buffer) == before);
                Check(doc.InsertText(at, text) == after);
            }
            break;
        }
        case 1: { // delete, then sometimes put the text back
            korv::TEXTPOS start = script.Pos(buffer), end = script.Pos(buffer);
            const std::string before = All(buffer);
            buffer.ClampPosition(start);
            buffer.ClampPosition(end);
            if (end < start)
                std::swap(start, end);
            const std::string removed = buffer.CopyRange(start, end, korv::kLineEndNone);
            const korv::LineEndKind firstKind = buffer.LineEndKind(start.line);
            const korv::LineEndKind endKind = buffer.LineEndKind(end.line);
            const korv::TEXTRANGE resolved = buffer.ResolveRange(start, end);
            Check(doc.DeleteText(start, end));
            // The joined line keeps one of the two ends (its own, or the end line's when nothing of
            // it is left or it becomes the last line); the other is gone with the deleted text.
            const korv::LineEndKind kept = buffer.LineEndKind(resolved.start.line);
            if (resolved.start.line != resolved.end.line)
                Check(kept == firstKind || kept == endKind);
            if (resolved.start.line == resolved.end.line || kept == endKind)
                Check(All(buffer).size() + removed.size() == before.size());
            if (script.Byte() % 2 && !removed.empty()) {
                const korv::TEXTPOS back = doc.InsertText(start, removed);
                buffer.SetLineEndKind(back.line, endKind);
                Check(All(buffer) == before);
            }
            break;
        }
        case 2: {
            const std::string text = script.Text();
            const int kind = script.Byte() % 6;
            Check(buffer.AppendLine(text, kind) == buffer.LineCount() - 1);
            break;
        }
        case 3: { // copy into a small caller's buffer: never past its end
            korv::TEXTPOS start = script.Pos(buffer), end = script.Pos(buffer);
            const int kind = script.Byte() % 6;
            char out[16];
            const size_t capacity = script.Byte() % (sizeof out + 1);
            const size_t copied = buffer.CopyRange(out, capacity, start, end, kind);
            const std::string whole = buffer.CopyRange(start, end, kind);
            Check(static_cast<int64_t>(whole.size()) == buffer.RangeLength(start, end, kind));
            Check(copied == (capacity ? std::min(whole.size(), capacity - 1) : 0));
            Check(whole.compare(0, copied, out, copied) == 0);
            break;
        }
        case 4: { // steps and offsets stay inside the document
            korv::TEXTPOS pos = script.Pos(buffer);
            buffer.ClampPosition(pos);
            korv::TEXTPOS next = pos;
            if (buffer.NextPosition(next)) {
                Check(buffer.IsValidPosition(next.line, next.col));
                Check(buffer.PreviousPosition(next) && next == pos);
            }
            const int64_t count = static_cast<int8_t>(script.Byte());
            const korv::TEXTPOS moved = buffer.OffsetPosition(pos, count, script.Byte() % 6);
            Check(buffer.IsValidPosition(moved.line, moved.col));
            buffer.IsWordBreak(pos.line, pos.col);
            buffer.IsTokenBoundary(pos.line, pos.col);
            break;
        }
        default: {
            korv::LexState state;
            state.inString = script.Byte() & 1;
            state.tagKeyword = script.Text();
            const int line = script.Pos(buffer).line;
            buffer.SetEndState(line, state);
            if (line >= 0 && line < buffer.LineCount())
                Check(buffer.EndState(line) == state);
            break;
        }
        }
        CheckConsistent(buffer);
    }
    return 0;
}
