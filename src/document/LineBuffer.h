// The text of one document as an array of lines, with the primitives every edit, search, save
// and view rests on. Lines are addressed by index; text is bytes (NUL included), never decoded.
#pragma once

#include "document/LexStateTable.h"
#include "document/LineBlocks.h"
#include "document/LineEnd.h"
#include "document/TextPos.h"
#include "syntax/LexState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class LineBuffer {
public:
    // `stateCapacity` bounds the table of distinct end states (see SetEndState); `blockBytes` is
    // the size the lines' storage blocks are filled to (tests make it small).
    explicit LineBuffer(uint32_t stateCapacity = LexStateTable::kCapacity,
                        size_t blockBytes = LineBlocks::kDefaultBlockBytes);
    ~LineBuffer();
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // ---- Reading; any index is accepted and a missing line reads as empty -----------------
    // An empty document has no lines until text is inserted or appended.
    int LineCount() const { return static_cast<int>(m_lines.Size()); }
    // Good until the next change to the buffer.
    std::string_view LineText(int line) const;
    int LineLength(int line) const;
    // kLineEndNone for a line that does not exist.
    korv::LineEndKind LineEndKind(int line) const;
    // The byte at the column, or '\n' at or past the end of the line.
    char GetChar(int line, int col) const;
    // The length in bytes of the longest line seen since the last Clear; deletions never
    // lower it (views size the horizontal scroll range by it).
    int LongestLine() const { return m_longestLine; }

    // ---- Positions --------------------------------------------------------------------------
    // (last line, its length), or (0, 0) for an empty buffer.
    TEXTPOS LastPosition() const;
    // A line out of range goes to the end of the last line; a negative column or one past the
    // end becomes the line's length. An empty buffer yields (0, 0).
    void ClampPosition(TEXTPOS& pos) const;
    // (0, 0) in an empty buffer; else a line that exists and 0 <= col <= length + 1. Column -1
    // (the end of the line) is accepted too.
    bool IsValidPosition(int line, int col) const;
    // Both ends valid; an end line of -1 means "to the end" and is always accepted.
    bool IsValidRange(TEXTPOS start, TEXTPOS end) const;
    // One step forward, from a line's end to the start of the next line; false (and the
    // position unchanged) past the last line.
    bool NextPosition(TEXTPOS& pos) const;
    // One step back, from a line's start to the end of the previous line; false before (0, 0).
    bool PreviousPosition(TEXTPOS& pos) const;
    // Walks `count` bytes forward (or backward when negative), each crossed line end counting
    // as the length of `kind`'s terminator, or of the line's own when `kind` has none. Stops at
    // the last position going forward and at (0, 0) going back; a walk that ends inside a
    // two-byte terminator finishes crossing it.
    TEXTPOS OffsetPosition(TEXTPOS start, int64_t count, int kind) const;

    // ---- Ranges -----------------------------------------------------------------------------
    // The range an operation on [start, end) works on: a line of -1 (or past the last line)
    // means the last position, a column of -1 (or past its line's end) the end of that line;
    // both ends are clamped so, then put in order. An empty buffer yields (0, 0) to (0, 0).
    TEXTRANGE ResolveRange(TEXTPOS start, TEXTPOS end) const;
    // The operations below resolve their range first (ResolveRange). Crossed line ends are counted or written
    // as the terminator of `kind`, or as each line's own terminator when `kind` has none
    // (kLineEndBinary, kLineEndNone).
    int64_t RangeLength(TEXTPOS start, TEXTPOS end, int kind) const;
    // Copies at most capacity - 1 bytes and a terminating zero byte into `dest`; answers the
    // number of bytes copied (without the zero). RangeLength + 1 is the capacity that fits all.
    size_t CopyRange(char* dest, size_t capacity, TEXTPOS start, TEXTPOS end, int kind) const;
    std::string CopyRange(TEXTPOS start, TEXTPOS end, int kind) const;

    // ---- Changes ----------------------------------------------------------------------------
    // Inserts bytes at the (clamped) position: "\r\n", a lone "\r" and a lone "\n" each end a
    // line. The line split at the position keeps its record; a line end found in the text
    // ends the line before it, and the line that receives the rest of the split line keeps that
    // line's original terminator, so each terminator stays with the text it followed. Answers
    // the position after the inserted text; the position itself when the text is empty or the
    // insert failed (out of memory, or a line would pass 2 GiB), in which case nothing changed.
    TEXTPOS InsertText(TEXTPOS pos, const char* text, size_t length);
    TEXTPOS InsertText(TEXTPOS pos, std::string_view text) {
        return InsertText(pos, text.data(), text.size());
    }
    // Deletes the range; the start line is joined with the rest of the end line and keeps its
    // record and its own terminator (the end line's is dropped), except that it takes the end
    // line's when the range starts at column 0 (whole lines deleted: only the end line's text is
    // left) or the end line is the last line without one. An undo puts the dropped terminator
    // back with SetLineEndKind. Answers false only when memory ran out (nothing changed then).
    bool DeleteRange(TEXTPOS start, TEXTPOS end);
    // Adds a line at the end (the file reader's way in); a kind other than kLineEndUnix,
    // kLineEndDos and kLineEndMac is stored as kLineEndNone. Answers the new line's index, or -1 when it
    // cannot be held (out of memory, over 2 GiB in one line, too many lines): the line is not added.
    int AppendLine(const char* text, size_t length, int kind);
    int AppendLine(std::string_view text, int kind) { return AppendLine(text.data(), text.size(), kind); }
    // Adds the lines of `text` at the end as UNIX lines: the text holds no "\r" and ends with
    // "\n" (the reader's way in for a run of plain lines). False when they cannot all be held
    // (the lines before stay).
    bool AppendUnixLines(const char* text, size_t size);
    // Sets the terminator of one line (the reader's last line, a change of file type); a kind
    // other than kLineEndUnix, kLineEndDos and kLineEndMac is stored as kLineEndNone.
    void SetLineEndKind(int line, korv::LineEndKind kind);
    // Destroys every line; LongestLine goes back to 0.
    void Clear();

    // ---- Character classes ------------------------------------------------------------------
    // A space, tab or punctuation other than "_", or the end of the line.
    bool IsWordBreak(int line, int col) const;
    // True at column 0 and at or past the end of the line; otherwise false only when the bytes
    // before and at col are both letters or "_", or both blanks.
    bool IsTokenBoundary(int line, int col) const;

    // ---- Per-line marks and colouring state -------------------------------------------------
    bool IsBookmarked(int line) const;
    void SetBookmarked(int line, bool on);
    // Lines changed or created by an edit since ClearChangedFlags (appended lines start clear).
    bool IsChanged(int line) const;
    void ClearChangedFlags();
    // The colouring state at the end of the line; empty for a new line or a missing index.
    // The reference stays good until the next SetEndState or Clear.
    const LexState& EndState(int line) const;
    // When the table of distinct states is full, the states no line uses any more are dropped.
    void SetEndState(int line, const LexState& state);

    // Checks every line record (count within capacity, known line-end kinds, lengths within the
    // longest line, states within the table); a broken one aborts when assertions are on.
    // Walks the whole buffer: for tests and fuzz targets, not for every edit.
    void CheckInvariants() const;

private:
    bool ReplaceInLine(size_t line, size_t from, size_t to, const char* text, size_t length);
    int CrossingLength(int line, int kind) const;
    template <class Sink> void ForEachPiece(TEXTPOS start, TEXTPOS end, int kind, Sink&& sink) const;
    TEXTPOS InsertLines(TEXTPOS pos, const char* text, size_t length, size_t lineEnds);
    void CompactStates();
    void Raise(size_t length) {
        if (length > static_cast<size_t>(m_longestLine))
            m_longestLine = static_cast<int>(length);
    }

    size_t Count() const { return m_lines.Size(); }
    uint32_t Info(int line) const { return m_lines.Info(static_cast<size_t>(line)); }

    // Each line's text and its 32 bits of end state, line-end kind and marks (see LineBuffer.cpp).
    LineBlocks m_lines;
    int m_longestLine = 0;
    uint32_t m_stateCapacity;
    LexStateTable m_states;
};

} // namespace korv
