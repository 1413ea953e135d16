/*
 * The editor's line buffer: it keeps lines in LineBlocks and packs into each line's 32 bits of
 * information an index into a table of distinct lexer end states, the line-end kind, a bookmark
 * bit and a changed bit. Reading calls check the line and column they are given, so out-of-range
 * positions read as empty or clamp to the end. Range work goes through ForEachPiece, which
 * RangeLength and both CopyRange overloads share. Edits build new lines as pieces that point into
 * the current text and hand them to LineBlocks, which either applies all of them or changes
 * nothing; growth is reported through Raise. SetEndState interns states into the table and
 * compacts it when the table is full.
 */
#include "document/LineBuffer.h"

#include "document/LineEnd.h"
#include "platform/Assert.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

namespace korv {
namespace {

// Columns and line numbers are signed 32-bit throughout the editor.
constexpr size_t kMaxLineLength = INT32_MAX;
// Line counts are capped like columns, so that any line index fits the int used by the public
// calls.
constexpr size_t kMaxLines = INT32_MAX;
// A line's 32 bits of information: the index of its end state in the table of distinct states
// (many lines end in the same state, so the state itself is not stored per line), its line-end
// kind, its bookmark and whether an edit changed or created it since the flags were cleared.
constexpr uint32_t kStateMask = 0x00FFFFFFu;
// Bits 24 to 26 hold the kind, values 0 to 7; the bookmark and changed flags sit just above them
// in bits 27 and 28.
constexpr unsigned kKindShift = 24;
constexpr uint32_t kKindMask = 0x7u << kKindShift;
constexpr uint32_t kBookmarked = 1u << 27;
constexpr uint32_t kChanged = 1u << 28;

unsigned KindOf(uint32_t info) {
    return (info & kKindMask) >> kKindShift;
}

// Only bits 24 to 26 are replaced; the state index and both flags pass through unchanged.
uint32_t WithKind(uint32_t info, unsigned kind) {
    return (info & ~kKindMask) | (uint32_t(kind) << kKindShift);
}

// Maps every kind other than Unix, Dos and Mac, Binary included, to None, so that every line's
// stored kind passes IsLineKind.
unsigned StoredKind(int kind) {
    return kind == kLineEndUnix || kind == kLineEndDos || kind == kLineEndMac ? unsigned(kind)
                                                                              : unsigned(kLineEndNone);
}

// The kinds a line may carry: "Binary" describes a whole file, never one line.
[[maybe_unused]] bool IsLineKind(unsigned kind) {
    return kind == unsigned(kLineEndUnix) || kind == unsigned(kLineEndDos) || kind == unsigned(kLineEndMac) ||
           kind == unsigned(kLineEndNone);
}

// Length of the line end starting at text[i] (0 when there is none there) and its kind.
size_t LineEndAt(const char* text, size_t length, size_t i, int& kind) {
    // Needs i < length. "\r\n" is one Dos end of two bytes; a "\r" that is the text's last byte,
    // or is not followed by "\n", is a one-byte Mac end.
    if (text[i] == '\n') {
        kind = kLineEndUnix;
        return 1;
    }
    if (text[i] == '\r') {
        if (i + 1 < length && text[i + 1] == '\n') {
            kind = kLineEndDos;
            return 2;
        }
        kind = kLineEndMac;
        return 1;
    }
    return 0;
}

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t';
}

// Printable ASCII that is neither a letter, a digit nor a space; '_' (0x5F) falls in the '[' to
// '`' range. Bytes of 128 and above are neither punctuation nor letters here.
bool IsPunctuation(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool IsLetterOrUnderscore(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

// The state capacity is kept so that CompactStates can build a fresh table of the same size.
LineBuffer::LineBuffer(uint32_t stateCapacity, size_t blockBytes)
    : m_lines(blockBytes), m_stateCapacity(stateCapacity), m_states(stateCapacity) {}

LineBuffer::~LineBuffer() {
    Clear();
}

// ---- Reading ----------------------------------------------------------------------------------

std::string_view LineBuffer::LineText(int line) const {
    // A line outside the buffer reads as empty rather than failing.
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return {};
    return m_lines.Text(static_cast<size_t>(line));
}

int LineBuffer::LineLength(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return 0;
    return static_cast<int>(m_lines.Length(static_cast<size_t>(line)));
}

LineEndKind LineBuffer::LineEndKind(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return kLineEndNone;
    return static_cast<enum LineEndKind>(KindOf(Info(line)));
}

// Past the end of the line, before column 0 or on a missing line, the answer is '\n', as if the
// caller were standing on the line end.
char LineBuffer::GetChar(int line, int col) const {
    const std::string_view text = LineText(line);
    if (col < 0 || static_cast<size_t>(col) >= text.size())
        return '\n';
    return text[static_cast<size_t>(col)];
}

// ---- Positions --------------------------------------------------------------------------------

TEXTPOS LineBuffer::LastPosition() const {
    // An empty buffer's last position is {0, 0}; otherwise it is the end of the last line.
    if (Count() == 0)
        return {0, 0};
    const int last = static_cast<int>(Count() - 1);
    return {last, LineLength(last)};
}

// A line outside the buffer, negative ones included, goes to the end of the document, not to the
// nearest line. A negative column or one past the end goes to the line's end, so column -1 on a
// 5-byte line becomes 5.
void LineBuffer::ClampPosition(TEXTPOS& pos) const {
    if (Count() == 0) {
        pos = {0, 0};
        return;
    }
    if (pos.line < 0 || static_cast<size_t>(pos.line) >= Count()) {
        pos = LastPosition();
        return;
    }
    const int length = LineLength(pos.line);
    if (pos.col < 0 || pos.col > length)
        pos.col = length;
}

bool LineBuffer::IsValidPosition(int line, int col) const {
    // Column -1 stands for the end of the line, as in CopyRange.
    if (Count() == 0)
        return line == 0 && (col == 0 || col == -1);
    // Columns from -1 to the line length plus one are accepted; for a 5-byte line that is -1
    // through 6. The comparison is done in 64 bits so the plus one cannot overflow.
    return line >= 0 && static_cast<size_t>(line) < Count() && col >= -1 &&
           static_cast<int64_t>(col) <= static_cast<int64_t>(LineLength(line)) + 1;
}

bool LineBuffer::IsValidRange(TEXTPOS start, TEXTPOS end) const {
    // An end line of -1 skips the check; ResolveRange later clamps it to the document's last
    // position.
    return IsValidPosition(start.line, start.col) && (end.line == -1 || IsValidPosition(end.line, end.col));
}

// A negative column steps to column 0 of the same line; the end of a line steps to the start of
// the next; the end of the last line gives false.
bool LineBuffer::NextPosition(TEXTPOS& pos) const {
    if (pos.line < 0 || static_cast<size_t>(pos.line) >= Count())
        return false;
    if (pos.col < 0) {
        pos.col = 0;
        return true;
    }
    if (pos.col < LineLength(pos.line)) {
        ++pos.col;
        return true;
    }
    if (static_cast<size_t>(pos.line) + 1 >= Count())
        return false;
    pos = {pos.line + 1, 0};
    return true;
}

bool LineBuffer::PreviousPosition(TEXTPOS& pos) const {
    if (pos.line < 0 || static_cast<size_t>(pos.line) >= Count())
        return false;
    // A column beyond the line is first pulled back to its length, so column 10 on a 4-byte line
    // steps to 3.
    const int col = std::min(pos.col, LineLength(pos.line));
    if (col > 0) {
        pos.col = col - 1;
        return true;
    }
    if (pos.line == 0)
        return false;
    pos = {pos.line - 1, LineLength(pos.line - 1)};
    return true;
}

int LineBuffer::CrossingLength(int line, int kind) const {
    const int length = LineEndLength(kind);
    // The caller's kind decides the terminator width; when it gives 0, as None does, the line's
    // own stored terminator is counted instead.
    return length > 0 ? length : LineEndLength(static_cast<int>(KindOf(Info(line))));
}

// Moves by a byte count that includes line-end bytes. With lines "ab" (Dos) and "cd", going 3 from
// {0, 1} with a zero-width kind: room is 1, left becomes 3 - (1 + 2) = 0, giving {1, 0}. A count
// that ends inside a terminator also lands at the next line's start. Movement stops at either end
// of the document.
TEXTPOS LineBuffer::OffsetPosition(TEXTPOS start, int64_t count, int kind) const {
    TEXTPOS pos = start;
    ClampPosition(pos);
    if (Count() == 0)
        return pos;
    if (count >= 0) {
        int64_t left = count;
        while (left > 0) {
            const int64_t room = LineLength(pos.line) - pos.col;
            if (left <= room) {
                pos.col += static_cast<int32_t>(left);
                break;
            }
            if (static_cast<size_t>(pos.line) + 1 >= Count()) {
                pos.col = LineLength(pos.line);
                break;
            }
            left -= room + CrossingLength(pos.line, kind);
            pos = {pos.line + 1, 0};
        }
    } else {
        int64_t left = -count;
        while (left > 0) {
            if (left <= pos.col) {
                pos.col -= static_cast<int32_t>(left);
                break;
            }
            if (pos.line == 0) {
                pos.col = 0;
                break;
            }
            // Backwards, crossing into the previous line costs its own terminator and lands at its
            // end; from {1, 0} going back 1 over a Dos end gives {0, 2}.
            left -= pos.col + CrossingLength(pos.line - 1, kind);
            pos = {pos.line - 1, LineLength(pos.line - 1)};
        }
    }
    return pos;
}

// ---- Ranges -----------------------------------------------------------------------------------

TEXTRANGE LineBuffer::ResolveRange(TEXTPOS start, TEXTPOS end) const {
    // Both ends are clamped before ordering, so a reversed or out-of-range selection still yields
    // a valid forward range.
    ClampPosition(start);
    ClampPosition(end);
    if (end < start)
        std::swap(start, end);
    return {start, end};
}

// Feeds the sink the range's text line by line, with a terminator between lines but never after
// the end line. The sink returns false to stop the walk early. Empty pieces are not passed on.
template <class Sink> void LineBuffer::ForEachPiece(TEXTPOS start, TEXTPOS end, int kind, Sink&& sink) const {
    if (Count() == 0)
        return;
    const TEXTRANGE range = ResolveRange(start, end);
    start = range.start;
    end = range.end;
    for (int line = start.line;; ++line) {
        const std::string_view text = m_lines.Text(static_cast<size_t>(line));
        const size_t from = line == start.line ? static_cast<size_t>(start.col) : 0;
        const size_t to = line == end.line ? static_cast<size_t>(end.col) : text.size();
        if (to > from && !sink(text.data() + from, to - from))
            return;
        if (line == end.line)
            return;
        // The caller's kind is used when it has text; otherwise each line keeps its own stored
        // terminator, and a None line adds nothing.
        std::string_view terminator = LineEndText(kind);
        if (terminator.empty())
            terminator = LineEndText(static_cast<int>(KindOf(Info(line))));
        if (!terminator.empty() && !sink(terminator.data(), terminator.size()))
            return;
    }
}

// Uses the same walk as CopyRange, so the count matches the bytes a copy would produce.
int64_t LineBuffer::RangeLength(TEXTPOS start, TEXTPOS end, int kind) const {
    int64_t total = 0;
    ForEachPiece(start, end, kind, [&](const char*, size_t length) {
        total += static_cast<int64_t>(length);
        return true;
    });
    return total;
}

size_t LineBuffer::CopyRange(char* dest, size_t capacity, TEXTPOS start, TEXTPOS end, int kind) const {
    if (!dest || capacity == 0)
        return 0;
    size_t written = 0;
    // One byte is kept for the terminating NUL: with capacity 4 at most 3 bytes are copied and the
    // walk stops once they are full.
    const size_t limit = capacity - 1;
    ForEachPiece(start, end, kind, [&](const char* text, size_t length) {
        const size_t take = std::min(length, limit - written);
        std::memcpy(dest + written, text, take);
        written += take;
        return written < limit;
    });
    dest[written] = '\0';
    return written;
}

std::string LineBuffer::CopyRange(TEXTPOS start, TEXTPOS end, int kind) const {
    std::string text;
    try {
        // Reserving the exact length means the appends below never reallocate.
        text.reserve(static_cast<size_t>(RangeLength(start, end, kind)));
        ForEachPiece(start, end, kind, [&](const char* piece, size_t length) {
            text.append(piece, length);
            return true;
        });
    } catch (const std::bad_alloc&) {
        // Running out of memory gives an empty string, not a partial copy.
        text.clear();
    }
    return text;
}

// ---- Storage ----------------------------------------------------------------------------------

// Replaces bytes [from, to) of the line by `text` (which may be part of this buffer).
bool LineBuffer::ReplaceInLine(size_t line, size_t from, size_t to, const char* text, size_t length) {
    const size_t oldLength = m_lines.Length(line);
    // Needs from <= to <= the line length; the new length must stay within INT32_MAX so that
    // columns fit in an int.
    if (length > kMaxLineLength || oldLength - (to - from) + length > kMaxLineLength)
        return false;
    return m_lines.ReplaceInLine(line, from, to, text, length);
}

// ---- Changes ----------------------------------------------------------------------------------

TEXTPOS LineBuffer::InsertText(TEXTPOS pos, const char* text, size_t length) {
    // Null or empty text changes nothing and returns the position as given.
    if (!text || length == 0)
        return pos;
    const TEXTPOS requested = pos;
    bool created = false;
    // An empty buffer first gets an empty Dos line to insert into; it is removed again below if
    // the insertion fails.
    if (Count() == 0) {
        LineBlocks::NewLine first;
        first.info = WithKind(0, kLineEndDos);
        if (!m_lines.ReplaceLines(0, 0, &first, 1))
            return requested;
        created = true;
    }
    ClampPosition(pos);

    size_t lineEnds = 0;
    for (size_t i = 0; i < length; ++i) {
        // "\r\n" counts once, because its '\r' is skipped and its '\n' counted; a lone '\r'
        // counts. "a\r\nb\rc" has 2 line ends.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n')))
            ++lineEnds;
    }

    TEXTPOS after = pos;
    if (lineEnds == 0) {
        const size_t line = static_cast<size_t>(pos.line);
        if (ReplaceInLine(line, static_cast<size_t>(pos.col), static_cast<size_t>(pos.col), text, length)) {
            m_lines.SetInfo(line, m_lines.Info(line) | kChanged);
            Raise(m_lines.Length(line));
            after.col = pos.col + static_cast<int32_t>(length);
        }
    } else {
        after = InsertLines(pos, text, length, lineEnds);
    }
    // A successful insertion always moves the position, by column or by line, so an unchanged one
    // means failure; the caller then gets back its unclamped position.
    if (after == pos) {
        if (created)
            m_lines.ReplaceLines(0, 1, nullptr, 0);
        return requested;
    }
    return after;
}

// Inserts text holding `lineEnds` line ends: the split line and the new lines are built into
// fresh storage blocks before the old block is let go, so a failure leaves the buffer as it was.
// The split line keeps its end state and bookmark; the last new line takes its terminator.
TEXTPOS LineBuffer::InsertLines(TEXTPOS pos, const char* text, size_t length, size_t lineEnds) {
    const size_t at = static_cast<size_t>(pos.line);
    const size_t col = static_cast<size_t>(pos.col);
    if (Count() + lineEnds > kMaxLines)
        return pos;
    // These pieces point into the line's current storage; ReplaceLines accepts pieces inside lines
    // it replaces.
    const std::string_view split = m_lines.Text(at);
    const uint32_t splitInfo = m_lines.Info(at);
    const size_t tailLength = split.size() - col;

    std::vector<LineBlocks::NewLine> added;
    try {
        added.resize(lineEnds + 1);
    } catch (const std::bad_alloc&) {
        return pos;
    }
    size_t i = 0;
    size_t lastSegment = 0;
    for (size_t n = 0; n <= lineEnds; ++n) {
        const size_t begin = i;
        while (i < length && text[i] != '\r' && text[i] != '\n')
            ++i;
        const size_t segment = i - begin;
        LineBlocks::NewLine& line = added[n];
        if (n == 0) {
            line.head = {split.data(), col};
            line.tail = {text + begin, segment};
        } else {
            line.head = {text + begin, segment};
            if (n == lineEnds)
                line.tail = {split.data() + col, tailLength};
        }
        // Written as a subtraction so that the sum of the two lengths cannot overflow.
        if (line.head.length > kMaxLineLength || line.tail.length > kMaxLineLength - line.head.length)
            return pos;
        if (n == lineEnds) {
            line.info = WithKind(0, KindOf(splitInfo)) | kChanged;
            lastSegment = segment;
        } else {
            int kind = kLineEndNone;
            // Steps over the terminator so that the next segment starts after it; a "\r\n" is
            // stepped over as one.
            i += LineEndAt(text, length, i, kind);
            line.info = n == 0 ? WithKind(splitInfo, static_cast<unsigned>(kind)) | kChanged
                               : WithKind(0, static_cast<unsigned>(kind)) | kChanged;
        }
        KORV_ASSERT(IsLineKind(KindOf(line.info)));
    }
    // On failure nothing has been replaced, so the position is returned unchanged to signal it.
    if (!m_lines.ReplaceLines(at, 1, added.data(), added.size()))
        return pos;
    for (const LineBlocks::NewLine& line : added)
        Raise(line.Length());
    return {static_cast<int32_t>(at + lineEnds), static_cast<int32_t>(lastSegment)};
}

bool LineBuffer::DeleteRange(TEXTPOS start, TEXTPOS end) {
    // An empty buffer or an empty range counts as a successful deletion.
    if (Count() == 0)
        return true;
    const TEXTRANGE range = ResolveRange(start, end);
    start = range.start;
    end = range.end;
    if (start == end)
        return true;
    const size_t first = static_cast<size_t>(start.line);
    if (start.line == end.line) {
        if (!ReplaceInLine(first, static_cast<size_t>(start.col), static_cast<size_t>(end.col), nullptr, 0))
            return false;
        m_lines.SetInfo(first, m_lines.Info(first) | kChanged);
        return true;
    }
    // The joined line keeps its record and its own terminator, as a line split by an insertion
    // does. When none of the first line's text is left (whole lines deleted), what remains is the
    // end line's text and it ends as before; so does a line that becomes the last one.
    const std::string_view head = m_lines.Text(first);
    const std::string_view last = m_lines.Text(static_cast<size_t>(end.line));
    LineBlocks::NewLine joined;
    joined.head = {head.data(), static_cast<size_t>(start.col)};
    joined.tail = {last.data() + end.col, last.size() - static_cast<size_t>(end.col)};
    // The min keeps the subtraction from going below zero when the tail alone is already too long.
    if (joined.head.length > kMaxLineLength - std::min(joined.tail.length, kMaxLineLength))
        return false;
    const unsigned endKind = KindOf(Info(end.line));
    const unsigned keptKind =
        start.col == 0 || endKind == StoredKind(kLineEndNone) ? endKind : KindOf(m_lines.Info(first));
    // The record comes from the first line, so its end state and bookmark survive; lines after it
    // lose theirs.
    joined.info = WithKind(m_lines.Info(first), keptKind) | kChanged;
    if (!m_lines.ReplaceLines(first, static_cast<size_t>(end.line - start.line) + 1, &joined, 1))
        return false;
    Raise(joined.Length());
    KORV_ASSERT(Count() >= 1 && IsLineKind(KindOf(Info(start.line))));
    return true;
}

int LineBuffer::AppendLine(const char* text, size_t length, int kind) {
    // Returns the new line's index, or -1 when the line would be too long, the buffer is full,
    // text is missing or memory runs out.
    if (length > kMaxLineLength || Count() >= kMaxLines || (length > 0 && !text))
        return -1;
    if (!m_lines.Append(text, length, WithKind(0, StoredKind(kind))))
        return -1;
    Raise(length);
    return static_cast<int>(Count() - 1);
}

bool LineBuffer::AppendUnixLines(const char* text, size_t size) {
    // A text of fewer bytes than both bounds cannot pass either; a larger one goes line by line.
    if (size > kMaxLineLength || Count() + size > kMaxLines) {
        // Each part up to a "\n" becomes one line; a last part without "\n" stops the loop with
        // false, and the lines already appended stay.
        for (const char* p = text; p < text + size;) {
            const char* lf =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text + size - p)));
            if (!lf || AppendLine(p, static_cast<size_t>(lf - p), kLineEndUnix) < 0)
                return false;
            p = lf + 1;
        }
        return true;
    }
    // Starts from the current longest line so that AppendLines only ever raises it.
    size_t longest = static_cast<size_t>(m_longestLine);
    const bool whole = m_lines.AppendLines(text, size, WithKind(0, StoredKind(kLineEndUnix)), longest);
    Raise(longest);
    return whole;
}

void LineBuffer::SetLineEndKind(int line, enum LineEndKind kind) {
    if (line >= 0 && static_cast<size_t>(line) < Count())
        m_lines.SetInfo(static_cast<size_t>(line), WithKind(Info(line), StoredKind(kind)));
    KORV_ASSERT(line < 0 || static_cast<size_t>(line) >= Count() || IsLineKind(KindOf(Info(line))));
}

void LineBuffer::CheckInvariants() const {
    m_lines.CheckInvariants();
    KORV_ASSERT(Count() <= kMaxLines);
    KORV_ASSERT(m_longestLine >= 0);
    for (size_t i = 0; i < Count(); ++i) {
        const uint32_t info = m_lines.Info(i);
        KORV_ASSERT(IsLineKind(KindOf(info)));
        KORV_ASSERT(m_lines.Length(i) <= static_cast<size_t>(m_longestLine));
        // Every line's state index must name an entry of the current table.
        KORV_ASSERT((info & kStateMask) < m_states.Size());
    }
}

void LineBuffer::Clear() {
    m_lines.Clear();
    m_states.Clear();
    // With no lines left, the longest length starts over from zero.
    m_longestLine = 0;
}

// ---- Character classes ------------------------------------------------------------------------

bool LineBuffer::IsWordBreak(int line, int col) const {
    if (col < 0 || col >= LineLength(line))
        return true;
    const unsigned char c = static_cast<unsigned char>(LineText(line)[static_cast<size_t>(col)]);
    // '_' is excluded from punctuation, so "a_b" is one word; any other punctuation or a blank
    // breaks it.
    return IsBlank(c) || (IsPunctuation(c) && c != '_');
}

// For "ab  c" there is no boundary at column 1 (two letters) or 3 (two blanks), but there is at 2.
// Digits are not letters here, so "a1" has a boundary between them.
bool LineBuffer::IsTokenBoundary(int line, int col) const {
    if (col <= 0 || col >= LineLength(line))
        return true;
    const std::string_view text = LineText(line);
    const unsigned char before = static_cast<unsigned char>(text[static_cast<size_t>(col) - 1]);
    const unsigned char at = static_cast<unsigned char>(text[static_cast<size_t>(col)]);
    if (IsLetterOrUnderscore(before) && IsLetterOrUnderscore(at))
        return false;
    return !(IsBlank(before) && IsBlank(at));
}

// ---- Per-line marks and colouring state -------------------------------------------------------

bool LineBuffer::IsBookmarked(int line) const {
    return line >= 0 && static_cast<size_t>(line) < Count() && (Info(line) & kBookmarked);
}

void LineBuffer::SetBookmarked(int line, bool on) {
    if (line >= 0 && static_cast<size_t>(line) < Count()) {
        const uint32_t info = Info(line);
        m_lines.SetInfo(static_cast<size_t>(line), on ? info | kBookmarked : info & ~kBookmarked);
    }
}

bool LineBuffer::IsChanged(int line) const {
    return line >= 0 && static_cast<size_t>(line) < Count() && (Info(line) & kChanged);
}

void LineBuffer::ClearChangedFlags() {
    // Marks every line as unchanged; the next edits set the flag again.
    m_lines.ForEachInfo([](uint32_t& info) { info &= ~kChanged; });
}

const LexState& LineBuffer::EndState(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return m_states.Get(0);
    return m_states.Get(Info(line) & kStateMask);
}

void LineBuffer::SetEndState(int line, const LexState& state) {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return;
    const size_t at = static_cast<size_t>(line);
    // Intern gives the index of an equal stored state or of a new entry, or kFull when the table
    // has no room.
    uint32_t index = m_states.Intern(state);
    if (index == LexStateTable::kFull) {
        // The line's old state is about to go: it need not survive the compaction.
        m_lines.SetInfo(at, Info(line) & ~kStateMask);
        CompactStates();
        index = m_states.Intern(state);
    }
    // Still no room: the line reads as empty, which only costs a re-colouring later.
    if (index == LexStateTable::kFull || index > kStateMask)
        index = 0;
    m_lines.SetInfo(at, (Info(line) & ~kStateMask) | index);
}

// Keeps only the states some line still ends in, renumbered. Old states pile up as lines are
// re-coloured, so this runs when the table is full.
void LineBuffer::CompactStates() {
    // Two passes: the first interns each distinct non-zero state into a fresh table and records
    // old to new indexes; the second rewrites every line. Lines at index 0 are neither interned
    // nor rewritten. The table is swapped in only after every line has its new index.
    try {
        LexStateTable fresh(m_stateCapacity);
        std::unordered_map<uint32_t, uint32_t> renumbered;
        m_lines.ForEachInfo([&](uint32_t& info) {
            const uint32_t old = info & kStateMask;
            if (old == 0 || renumbered.count(old))
                return;
            const uint32_t index = fresh.Intern(m_states.Get(old));
            // A full fresh table is handled like running out of memory, by the catch below.
            if (index == LexStateTable::kFull)
                throw std::bad_alloc();
            renumbered.emplace(old, index);
        });
        m_lines.ForEachInfo([&](uint32_t& info) {
            if ((info & kStateMask) != 0)
                info = (info & ~kStateMask) | renumbered[info & kStateMask];
        });
        m_states = std::move(fresh);
    } catch (const std::bad_alloc&) {
        // Forget every state: the colouring engine recomputes them as it goes.
        m_lines.ForEachInfo([](uint32_t& info) { info &= ~kStateMask; });
        m_states.Clear();
    }
}

} // namespace korv
