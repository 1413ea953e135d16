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
constexpr size_t kMaxLines = INT32_MAX;
// Arena chunks stay just under 1 MiB so that the allocator's own header does not push each one
// onto an extra page; lines longer than an eighth of a chunk get their own allocation instead.
constexpr size_t kChunkSize = (size_t(1) << 20) - 64;
constexpr size_t kArenaLineLimit = kChunkSize / 8;

// A line's own text block carries its capacity in a header just before the text, so that the
// record itself need not hold it.
constexpr size_t kHeader = sizeof(size_t);

char* AllocOwned(size_t capacity) {
    void* block = std::malloc(kHeader + capacity);
    if (!block)
        return nullptr;
    std::memcpy(block, &capacity, kHeader);
    return static_cast<char*>(block) + kHeader;
}

size_t OwnedCapacity(const char* text) {
    size_t capacity;
    std::memcpy(&capacity, text - kHeader, kHeader);
    return capacity;
}

char* ReallocOwned(char* text, size_t capacity) {
    void* block = std::realloc(text - kHeader, kHeader + capacity);
    if (!block)
        return nullptr;
    std::memcpy(block, &capacity, kHeader);
    return static_cast<char*>(block) + kHeader;
}

void FreeOwned(char* text) {
    std::free(text - kHeader);
}

// Returns the memory of a line that lost most of its text, keeping room for the usual regrowth.
void ShrinkOwned(TextLine& line) {
    const size_t capacity = OwnedCapacity(line.text);
    if (capacity <= 1024 || line.length >= capacity / 4)
        return;
    if (char* smaller = ReallocOwned(line.text, line.length + line.length / 2 + 16))
        line.text = smaller;
}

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

bool IsPunctuation(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool IsLetterOrUnderscore(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

LineBuffer::LineBuffer(uint32_t stateCapacity) : m_stateCapacity(stateCapacity), m_states(stateCapacity) {}

LineBuffer::~LineBuffer() {
    Clear();
}

// ---- Reading ----------------------------------------------------------------------------------

std::string_view LineBuffer::LineText(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count() || m_lines[line].length == 0)
        return {};
    return {m_lines[line].text, m_lines[line].length};
}

int LineBuffer::LineLength(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return 0;
    return static_cast<int>(m_lines[line].length);
}

LineEndKind LineBuffer::LineEndKind(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return kLineEndNone;
    return static_cast<enum LineEndKind>(m_lines[line].kind);
}

char LineBuffer::GetChar(int line, int col) const {
    if (line < 0 || static_cast<size_t>(line) >= Count() || col < 0 ||
        static_cast<uint32_t>(col) >= m_lines[line].length)
        return '\n';
    return m_lines[line].text[col];
}

// ---- Positions --------------------------------------------------------------------------------

TEXTPOS LineBuffer::LastPosition() const {
    if (Count() == 0)
        return {0, 0};
    const int last = static_cast<int>(Count() - 1);
    return {last, LineLength(last)};
}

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
    return line >= 0 && static_cast<size_t>(line) < Count() && col >= -1 &&
           static_cast<int64_t>(col) <= static_cast<int64_t>(m_lines[line].length) + 1;
}

bool LineBuffer::IsValidRange(TEXTPOS start, TEXTPOS end) const {
    return IsValidPosition(start.line, start.col) && (end.line == -1 || IsValidPosition(end.line, end.col));
}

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
    return length > 0 ? length : LineEndLength(m_lines[line].kind);
}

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
            left -= pos.col + CrossingLength(pos.line - 1, kind);
            pos = {pos.line - 1, LineLength(pos.line - 1)};
        }
    }
    return pos;
}

// ---- Ranges -----------------------------------------------------------------------------------

TEXTRANGE LineBuffer::ResolveRange(TEXTPOS start, TEXTPOS end) const {
    ClampPosition(start);
    ClampPosition(end);
    if (end < start)
        std::swap(start, end);
    return {start, end};
}

template <class Sink> void LineBuffer::ForEachPiece(TEXTPOS start, TEXTPOS end, int kind, Sink&& sink) const {
    if (Count() == 0)
        return;
    const TEXTRANGE range = ResolveRange(start, end);
    start = range.start;
    end = range.end;
    for (int line = start.line;; ++line) {
        const TextLine& record = m_lines[line];
        const size_t from = line == start.line ? static_cast<size_t>(start.col) : 0;
        const size_t to = line == end.line ? static_cast<size_t>(end.col) : record.length;
        if (to > from && !sink(record.text + from, to - from))
            return;
        if (line == end.line)
            return;
        std::string_view terminator = LineEndText(kind);
        if (terminator.empty())
            terminator = LineEndText(static_cast<int>(record.kind));
        if (!terminator.empty() && !sink(terminator.data(), terminator.size()))
            return;
    }
}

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
        text.reserve(static_cast<size_t>(RangeLength(start, end, kind)));
        ForEachPiece(start, end, kind, [&](const char* piece, size_t length) {
            text.append(piece, length);
            return true;
        });
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    return text;
}

// ---- Storage ----------------------------------------------------------------------------------

char* LineBuffer::ArenaCopy(const char* text, size_t length) {
    if (m_chunkLeft < length) {
        char* chunk = static_cast<char*>(std::malloc(kChunkSize));
        if (!chunk)
            return nullptr;
        try {
            m_chunks.push_back(chunk);
        } catch (const std::bad_alloc&) {
            std::free(chunk);
            return nullptr;
        }
        m_chunkNext = chunk;
        m_chunkLeft = kChunkSize;
    }
    char* copy = m_chunkNext;
    std::memcpy(copy, text, length);
    m_chunkNext += length;
    m_chunkLeft -= length;
    return copy;
}

void LineBuffer::FreeText(TextLine& line) {
    if (line.ownsText)
        FreeOwned(line.text);
    line.text = nullptr;
    line.ownsText = 0;
}

// Replaces bytes [from, to) of the line by `text`. A line whose text lives in the arena moves
// to an allocation of its own unless the result is a prefix of what it had.
bool LineBuffer::ReplaceInLine(TextLine& line, size_t from, size_t to, const char* text, size_t length) {
    const size_t oldLength = line.length;
    const size_t newLength = oldLength - (to - from) + length;
    if (newLength > kMaxLineLength)
        return false;
    if (length == 0 && to == oldLength) {
        line.length = static_cast<uint32_t>(newLength);
        if (line.ownsText)
            ShrinkOwned(line);
        return true;
    }
    if (line.ownsText) {
        const size_t capacity = OwnedCapacity(line.text);
        if (capacity < newLength) {
            char* grown = ReallocOwned(line.text, std::max(newLength, capacity + capacity / 2));
            if (!grown)
                grown = ReallocOwned(line.text, newLength);
            if (!grown)
                return false;
            line.text = grown;
        }
        if (oldLength > to)
            std::memmove(line.text + from + length, line.text + to, oldLength - to);
        if (length)
            std::memcpy(line.text + from, text, length);
        line.length = static_cast<uint32_t>(newLength);
        ShrinkOwned(line);
        return true;
    }
    char* fresh = AllocOwned(std::max(newLength + newLength / 4, size_t(16)));
    if (!fresh)
        fresh = AllocOwned(newLength);
    if (!fresh)
        return false;
    if (from)
        std::memcpy(fresh, line.text, from);
    if (length)
        std::memcpy(fresh + from, text, length);
    if (oldLength > to)
        std::memcpy(fresh + from + length, line.text + to, oldLength - to);
    line.text = fresh;
    line.ownsText = 1;
    line.length = static_cast<uint32_t>(newLength);
    return true;
}

// ---- Changes ----------------------------------------------------------------------------------

TEXTPOS LineBuffer::InsertText(TEXTPOS pos, const char* text, size_t length) {
    if (!text || length == 0)
        return pos;
    const TEXTPOS requested = pos;
    bool created = false;
    if (Count() == 0) {
        TextLine first;
        first.kind = kLineEndDos;
        if (!m_lines.MakeRoom(0, 1, kMaxLines))
            return requested;
        m_lines.Insert(0, &first, 1);
        created = true;
    }
    ClampPosition(pos);

    std::string copy;
    size_t lineEnds = 0;
    try {
        // The text may be a view of the very line it goes into, whose storage moves: copy it.
        const TextLine& target = m_lines[pos.line];
        const std::less<const char*> before;
        if (target.ownsText && !before(text, target.text) &&
            before(text, target.text + OwnedCapacity(target.text))) {
            copy.assign(text, length);
            text = copy.data();
        }
    } catch (const std::bad_alloc&) {
        if (created)
            m_lines.Erase(0, 1);
        return requested;
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n')))
            ++lineEnds;
    }

    TEXTPOS after = pos;
    if (lineEnds == 0) {
        TextLine& line = m_lines[pos.line];
        if (ReplaceInLine(line, pos.col, pos.col, text, length)) {
            line.changed = 1;
            Raise(line.length);
            after.col = pos.col + static_cast<int32_t>(length);
        }
    } else {
        after = InsertLines(pos, text, length, lineEnds);
    }
    if (after == pos) {
        if (created)
            m_lines.Erase(0, 1);
        return requested;
    }
    return after;
}

// Inserts text holding `lineEnds` line ends: every allocation is made before the buffer is
// touched, so a failure leaves it as it was. The new records go into the gap of the line array,
// which moves to the split line: no record after it moves unless the gap was elsewhere.
TEXTPOS LineBuffer::InsertLines(TEXTPOS pos, const char* text, size_t length, size_t lineEnds) {
    const size_t at = static_cast<size_t>(pos.line);
    const size_t col = static_cast<size_t>(pos.col);
    if (Count() + lineEnds > kMaxLines)
        return pos;

    std::vector<TextLine> added;
    auto release = [&added] {
        for (TextLine& line : added) {
            if (line.ownsText)
                FreeOwned(line.text);
        }
    };
    size_t i = 0;
    while (i < length && text[i] != '\r' && text[i] != '\n')
        ++i;
    const size_t headLength = i;
    int headKind = kLineEndNone;
    i += LineEndAt(text, length, i, headKind);

    const TextLine& split = m_lines[at];
    const size_t tailLength = split.length - col;
    try {
        added.reserve(lineEnds);
        for (size_t n = 1; n <= lineEnds; ++n) {
            const size_t begin = i;
            while (i < length && text[i] != '\r' && text[i] != '\n')
                ++i;
            const size_t segment = i - begin;
            TextLine line;
            const bool last = n == lineEnds;
            const size_t lineLength = last ? segment + tailLength : segment;
            if (lineLength > kMaxLineLength)
                throw std::bad_alloc();
            if (lineLength > 0) {
                line.text = AllocOwned(lineLength);
                if (!line.text)
                    throw std::bad_alloc();
                line.ownsText = 1;
                if (segment)
                    std::memcpy(line.text, text + begin, segment);
                if (last && tailLength)
                    std::memcpy(line.text + segment, split.text + col, tailLength);
            }
            line.length = static_cast<uint32_t>(lineLength);
            line.changed = 1;
            if (last) {
                line.kind = split.kind;
            } else {
                int kind = kLineEndNone;
                i += LineEndAt(text, length, i, kind);
                line.kind = static_cast<unsigned>(kind);
            }
            added.push_back(line);
        }
    } catch (const std::bad_alloc&) {
        release();
        return pos;
    }

    if (!m_lines.MakeRoom(at + 1, lineEnds, kMaxLines) ||
        !ReplaceInLine(m_lines[at], col, m_lines[at].length, text, headLength)) {
        release();
        return pos;
    }
    TextLine& head = m_lines[at];
    head.kind = static_cast<unsigned>(headKind);
    head.changed = 1;
    Raise(head.length);
    m_lines.Insert(at + 1, added.data(), lineEnds);
    KORV_ASSERT(IsLineKind(head.kind));
    for (const TextLine& line : added)
        Raise(line.length);
    for (const TextLine& line : added)
        KORV_ASSERT(IsLineKind(line.kind));
    const TextLine& last = added.back();
    return {static_cast<int32_t>(at + lineEnds), static_cast<int32_t>(last.length - tailLength)};
}

bool LineBuffer::DeleteRange(TEXTPOS start, TEXTPOS end) {
    if (Count() == 0)
        return true;
    const TEXTRANGE range = ResolveRange(start, end);
    start = range.start;
    end = range.end;
    if (start == end)
        return true;
    TextLine& first = m_lines[start.line];
    if (start.line == end.line) {
        if (!ReplaceInLine(first, start.col, end.col, nullptr, 0))
            return false;
        first.changed = 1;
        return true;
    }
    const TextLine& last = m_lines[end.line];
    const size_t restLength = last.length - static_cast<size_t>(end.col);
    const char* rest = restLength ? last.text + end.col : nullptr;
    if (!ReplaceInLine(first, start.col, first.length, rest, restLength))
        return false;
    // The joined line keeps its record and its own terminator, as a line split by an insertion
    // does. When none of the first line's text is left (whole lines deleted), what remains is the
    // end line's text and it ends as before; so does a line that becomes the last one.
    if (start.col == 0 || last.kind == StoredKind(kLineEndNone))
        first.kind = last.kind;
    first.changed = 1;
    Raise(first.length);
    for (int line = start.line + 1; line <= end.line; ++line)
        FreeText(m_lines[line]);
    m_lines.Erase(static_cast<size_t>(start.line) + 1, static_cast<size_t>(end.line - start.line));
    // The erase may have moved the first line's record: read it again.
    KORV_ASSERT(Count() >= 1 && IsLineKind(m_lines[start.line].kind));
    return true;
}

int LineBuffer::AppendLine(const char* text, size_t length, int kind) {
    if (length > kMaxLineLength || Count() >= kMaxLines || (length > 0 && !text))
        return -1;
    if (!m_lines.MakeRoom(Count(), 1, kMaxLines))
        return -1;
    TextLine line;
    if (length > kArenaLineLimit) {
        line.text = AllocOwned(length);
        if (!line.text)
            return -1;
        line.ownsText = 1;
        std::memcpy(line.text, text, length);
    } else if (length > 0) {
        line.text = ArenaCopy(text, length);
        if (!line.text)
            return -1;
    }
    line.length = static_cast<uint32_t>(length);
    line.kind = StoredKind(kind);
    KORV_ASSERT(IsLineKind(line.kind));
    m_lines.Insert(Count(), &line, 1);
    Raise(length);
    return static_cast<int>(Count() - 1);
}

void LineBuffer::SetLineEndKind(int line, enum LineEndKind kind) {
    if (line >= 0 && static_cast<size_t>(line) < Count())
        m_lines[line].kind = StoredKind(kind);
    KORV_ASSERT(line < 0 || static_cast<size_t>(line) >= Count() || IsLineKind(m_lines[line].kind));
}

void LineBuffer::CheckInvariants() const {
    m_lines.CheckInvariants();
    KORV_ASSERT(Count() <= kMaxLines);
    KORV_ASSERT(m_longestLine >= 0);
    for (size_t i = 0; i < Count(); ++i) {
        const TextLine& line = m_lines[i];
        KORV_ASSERT(IsLineKind(line.kind));
        KORV_ASSERT(line.length <= static_cast<uint32_t>(m_longestLine));
        KORV_ASSERT(line.length == 0 || line.text != nullptr);
        KORV_ASSERT(!line.ownsText || line.text != nullptr);
        KORV_ASSERT(line.endState < m_states.Size());
    }
}

void LineBuffer::Clear() {
    for (size_t i = 0; i < Count(); ++i)
        FreeText(m_lines[i]);
    m_lines.Clear();
    for (char* chunk : m_chunks)
        std::free(chunk);
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_chunkNext = nullptr;
    m_chunkLeft = 0;
    m_states.Clear();
    m_longestLine = 0;
}

// ---- Character classes ------------------------------------------------------------------------

bool LineBuffer::IsWordBreak(int line, int col) const {
    if (col < 0 || col >= LineLength(line))
        return true;
    const unsigned char c = static_cast<unsigned char>(m_lines[line].text[col]);
    return IsBlank(c) || (IsPunctuation(c) && c != '_');
}

bool LineBuffer::IsTokenBoundary(int line, int col) const {
    if (col <= 0 || col >= LineLength(line))
        return true;
    const unsigned char before = static_cast<unsigned char>(m_lines[line].text[col - 1]);
    const unsigned char at = static_cast<unsigned char>(m_lines[line].text[col]);
    if (IsLetterOrUnderscore(before) && IsLetterOrUnderscore(at))
        return false;
    return !(IsBlank(before) && IsBlank(at));
}

// ---- Per-line marks and colouring state -------------------------------------------------------

bool LineBuffer::IsBookmarked(int line) const {
    return line >= 0 && static_cast<size_t>(line) < Count() && m_lines[line].bookmarked;
}

void LineBuffer::SetBookmarked(int line, bool on) {
    if (line >= 0 && static_cast<size_t>(line) < Count())
        m_lines[line].bookmarked = on ? 1 : 0;
}

bool LineBuffer::IsChanged(int line) const {
    return line >= 0 && static_cast<size_t>(line) < Count() && m_lines[line].changed;
}

void LineBuffer::ClearChangedFlags() {
    for (size_t i = 0; i < Count(); ++i)
        m_lines[i].changed = 0;
}

const LexState& LineBuffer::EndState(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return m_states.Get(0);
    return m_states.Get(m_lines[line].endState);
}

void LineBuffer::SetEndState(int line, const LexState& state) {
    if (line < 0 || static_cast<size_t>(line) >= Count())
        return;
    uint32_t index = m_states.Intern(state);
    if (index == LexStateTable::kFull) {
        // The line's old state is about to go: it need not survive the compaction.
        m_lines[line].endState = 0;
        CompactStates();
        index = m_states.Intern(state);
    }
    // Still no room: the line reads as empty, which only costs a re-colouring later.
    m_lines[line].endState = index == LexStateTable::kFull ? 0 : index;
}

// Keeps only the states some line still ends in, renumbered. Old states pile up as lines are
// re-coloured, so this runs when the table is full.
void LineBuffer::CompactStates() {
    try {
        LexStateTable fresh(m_stateCapacity);
        std::unordered_map<uint32_t, uint32_t> renumbered;
        for (size_t i = 0; i < Count(); ++i) {
            const uint32_t old = m_lines[i].endState;
            if (old == 0 || renumbered.count(old))
                continue;
            const uint32_t index = fresh.Intern(m_states.Get(old));
            if (index == LexStateTable::kFull)
                throw std::bad_alloc();
            renumbered.emplace(old, index);
        }
        for (size_t i = 0; i < Count(); ++i) {
            if (m_lines[i].endState != 0)
                m_lines[i].endState = renumbered[m_lines[i].endState];
        }
        m_states = std::move(fresh);
    } catch (const std::bad_alloc&) {
        // Forget every state: the colouring engine recomputes them as it goes.
        for (size_t i = 0; i < Count(); ++i)
            m_lines[i].endState = 0;
        m_states.Clear();
    }
}

} // namespace korv
