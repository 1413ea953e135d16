#include "document/LineBlocks.h"

#include "document/LineStartScan.h"
#include "document/TextRegion.h"
#include "platform/Assert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>

namespace korv {
namespace {

bool Within(const char* p, const char* begin, size_t size) {
    const std::less<const char*> before;
    return begin && !before(p, begin) && before(p, begin + size);
}

} // namespace

struct LineBlocks::Block {
    char* text = nullptr; // malloc'd, or a piece of `region`; the lines' text back to back
    size_t length = 0;
    size_t capacity = 0;
    // Where each line starts in `text`: 16 bits suffice, since a block of several lines holds
    // at most kMaxShared bytes and the one line of a block starts at 0.
    std::vector<uint16_t> starts;
    // Each line's information; empty while every line's is `uniform`, as in a block just read
    // from a file, whose lines mostly share one line-end kind and have no state or marks yet.
    std::vector<uint32_t> info;
    uint32_t uniform = 0;
    // Every line is followed by one "\n" kept in `text` but not part of the line: a block filled
    // by the reader straight from the bytes as they came. An edit that rebuilds the block makes a
    // plain one; an edit within a line keeps the layout.
    bool ended = false;
    // The region `text` is a piece of (a block the reader filled): it is never grown in place,
    // and a growth moves the text to memory of its own.
    TextRegion* region = nullptr;

    Block() = default;
    Block(Block&& other) noexcept
        : text(std::exchange(other.text, nullptr)), length(std::exchange(other.length, 0)),
          capacity(std::exchange(other.capacity, 0)), starts(std::move(other.starts)),
          info(std::move(other.info)), uniform(other.uniform), ended(other.ended),
          region(std::exchange(other.region, nullptr)) {}
    Block& operator=(Block&& other) noexcept {
        if (this != &other) {
            FreeText();
            region = std::exchange(other.region, nullptr);
            text = std::exchange(other.text, nullptr);
            length = std::exchange(other.length, 0);
            capacity = std::exchange(other.capacity, 0);
            starts = std::move(other.starts);
            info = std::move(other.info);
            uniform = other.uniform;
            ended = other.ended;
        }
        return *this;
    }
    ~Block() { FreeText(); }
    void FreeText() {
        if (region)
            region->Release();
        else
            std::free(text);
        region = nullptr;
        text = nullptr;
    }

    size_t Lines() const { return starts.size(); }
    uint32_t InfoAt(size_t i) const { return info.empty() ? uniform : info[i]; }
    // Gives every line an entry of its own; throws std::bad_alloc.
    void Spread(size_t spare) {
        info.reserve(Lines() + spare);
        info.assign(Lines(), uniform);
    }
    size_t Start(size_t i) const { return starts[i]; }
    size_t End(size_t i) const {
        return (i + 1 < starts.size() ? starts[i + 1] : length) - static_cast<size_t>(ended);
    }
    // Whether a line of `more` bytes may join the block's lines.
    bool Takes(size_t more, size_t blockBytes) const {
        return Lines() == 0 ||
               (length + more + static_cast<size_t>(ended) <= blockBytes && Lines() < kMaxBlockLines);
    }
    void Reserve(size_t lines) { starts.reserve(lines); }
    // Adds a line's record; the caller copies its text to the end. Throws std::bad_alloc.
    void AddRecord(uint32_t lineInfo) {
        if (starts.size() == starts.capacity())
            starts.reserve(std::max<size_t>(16, starts.capacity() * 2));
        if (Lines() == 0) {
            info.clear();
            uniform = lineInfo;
        } else if (!info.empty() || lineInfo != uniform) {
            if (info.empty())
                Spread(1);
            else if (info.size() == info.capacity())
                info.reserve(info.capacity() * 2);
        }
        // Nothing below allocates.
        if (!info.empty() || (Lines() > 0 && lineInfo != uniform))
            info.push_back(lineInfo);
        starts.push_back(static_cast<uint16_t>(Lines() == 0 ? 0 : length));
    }
    // Makes room for `needed` bytes of text, at least `least`; false when memory ran out.
    bool Grow(size_t needed, size_t least) {
        if (needed <= capacity)
            return true;
        const size_t roomy = std::max(needed, least);
        if (region) {
            size_t size = roomy;
            void* moved = std::malloc(size);
            if (!moved)
                moved = std::malloc(size = needed);
            if (!moved)
                return false;
            if (length)
                std::memcpy(moved, text, length);
            region->Release();
            region = nullptr;
            text = static_cast<char*>(moved);
            capacity = size;
            return true;
        }
        void* grown = std::realloc(text, roomy);
        size_t size = roomy;
        if (!grown && roomy > needed) {
            grown = std::realloc(text, needed);
            size = needed;
        }
        if (!grown)
            return false;
        text = static_cast<char*>(grown);
        capacity = size;
        return true;
    }
    // Gives a finished block's unused room back: its text shrinks in place.
    void Seal() {
        if (region) {
            region->Trim(text, length);
            capacity = length;
            if (length == 0)
                FreeText();
        } else if (capacity > length) {
            if (length == 0) {
                std::free(text);
                text = nullptr;
                capacity = 0;
            } else if (void* smaller = std::realloc(text, length)) {
                text = static_cast<char*>(smaller);
                capacity = length;
            }
        }
        try {
            starts.shrink_to_fit();
            info.shrink_to_fit();
        } catch (const std::bad_alloc&) {
            // Keeping the room is harmless.
        }
    }
};

// Packs lines into fresh blocks, each filled to the block size; throws std::bad_alloc, leaving
// the blocks it made to be freed with it.
class LineBlocks::Builder {
public:
    Builder(size_t blockBytes, size_t linesPerBlock)
        : m_blockBytes(blockBytes), m_linesPerBlock(linesPerBlock) {}

    void Add(const NewLine& line) {
        const size_t length = line.Length();
        if (m_blocks.empty() || !m_blocks.back().Takes(length, m_blockBytes)) {
            if (!m_blocks.empty())
                m_blocks.back().Seal();
            m_blocks.emplace_back();
            m_blocks.back().Reserve(m_linesPerBlock);
        }
        Block& block = m_blocks.back();
        if (!block.Grow(block.length + length, m_blockBytes))
            throw std::bad_alloc();
        block.AddRecord(line.info);
        char* at = block.text + block.length;
        for (const Piece& piece : {line.head, line.middle, line.tail}) {
            if (piece.length)
                std::memcpy(at, piece.text, piece.length);
            at += piece.length;
        }
        block.length += length;
    }

    std::vector<Block> Finish() {
        if (!m_blocks.empty())
            m_blocks.back().Seal();
        return std::move(m_blocks);
    }

private:
    size_t m_blockBytes;
    size_t m_linesPerBlock;
    std::vector<Block> m_blocks;
};

LineBlocks::LineBlocks(size_t blockBytes) : m_blockBytes(std::clamp<size_t>(blockBytes, 1, kMaxShared)) {}

LineBlocks::~LineBlocks() {
    Clear();
}

void LineBlocks::GiveRegionText(Block& block) {
    char* piece = m_region ? m_region->Carve(m_blockBytes) : nullptr;
    if (!piece) {
        if (m_region)
            m_region->Release();
        m_region = TextRegion::Map(kRegionBytes);
        piece = m_region ? m_region->Carve(m_blockBytes) : nullptr;
        if (!piece)
            return; // the block's text comes from malloc as usual
    }
    block.text = piece;
    block.capacity = m_blockBytes;
    block.region = m_region;
}

size_t LineBlocks::Locate(size_t line) const {
    KORV_ASSERT(line < Size());
    const size_t hint = m_hint.load(std::memory_order_relaxed);
    if (hint < m_blocks.size() && m_firstLine[hint] <= line) {
        if (line < m_firstLine[hint + 1])
            return hint;
        if (hint + 1 < m_blocks.size() && line < m_firstLine[hint + 2]) {
            m_hint.store(hint + 1, std::memory_order_relaxed);
            return hint + 1;
        }
    }
    const auto after = std::upper_bound(m_firstLine.begin(), m_firstLine.end(), line);
    const size_t block = static_cast<size_t>(after - m_firstLine.begin()) - 1;
    m_hint.store(block, std::memory_order_relaxed);
    return block;
}

std::string_view LineBlocks::Text(size_t line) const {
    const size_t b = Locate(line);
    const Block& block = m_blocks[b];
    const size_t i = line - m_firstLine[b];
    const size_t start = block.Start(i);
    const size_t end = block.End(i);
    if (end == start)
        return {};
    return {block.text + start, end - start};
}

uint32_t LineBlocks::Info(size_t line) const {
    const size_t b = Locate(line);
    return m_blocks[b].InfoAt(line - m_firstLine[b]);
}

void LineBlocks::SetInfo(size_t line, uint32_t info) {
    const size_t b = Locate(line);
    Block& block = m_blocks[b];
    if (block.info.empty()) {
        if (info == block.uniform)
            return;
        try {
            block.Spread(0);
        } catch (const std::bad_alloc&) {
            // Out of memory for a few kilobytes: the line keeps its old information.
            return;
        }
    }
    block.info[line - m_firstLine[b]] = info;
}

void LineBlocks::Renumber(size_t fromBlock) {
    m_firstLine.resize(m_blocks.size() + 1);
    for (size_t b = fromBlock; b < m_blocks.size(); ++b)
        m_firstLine[b + 1] = m_firstLine[b] + m_blocks[b].Lines();
}

// Lines that share one entry in a block are passed once: the callers' functions make the same
// of equal values.
void LineBlocks::ForEachInfo(const std::function<void(uint32_t&)>& f) {
    for (Block& block : m_blocks) {
        if (block.info.empty())
            f(block.uniform);
        for (uint32_t& info : block.info)
            f(info);
    }
}

bool LineBlocks::ReplaceInLine(size_t line, size_t from, size_t to, const char* text, size_t length) {
    const size_t b = Locate(line);
    Block& block = m_blocks[b];
    const size_t i = line - m_firstLine[b];
    const size_t start = block.Start(i);
    KORV_ASSERT(from <= to && start + to <= block.End(i));
    const size_t removed = to - from;
    const size_t total = block.length - removed + length;
    if (block.Lines() > 1 && total > kMaxShared) {
        // The line outgrows its block: it goes to a block of its own, through fresh blocks.
        const std::string_view old = Text(line);
        NewLine replaced;
        replaced.head = {old.data(), from};
        replaced.middle = {text, length};
        replaced.tail = {old.data() + to, old.size() - to};
        replaced.info = block.InfoAt(i);
        return ReplaceLines(line, 1, &replaced, 1);
    }

    std::string copy;
    if (length && Within(text, block.text, block.capacity)) {
        // The text is part of this block, which is about to move.
        try {
            copy.assign(text, length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        text = copy.data();
    }
    if (!block.Grow(total, block.capacity + block.capacity / 2 + 64))
        return false;
    if (block.length > start + to)
        std::memmove(block.text + start + from + length, block.text + start + to,
                     block.length - (start + to));
    if (length)
        std::memcpy(block.text + start + from, text, length);
    block.length = total;
    // The starts are unsigned: adding the difference modulo 2^16 moves them either way.
    const uint16_t delta = static_cast<uint16_t>(length - removed);
    for (size_t j = i + 1; j < block.Lines(); ++j)
        block.starts[j] = static_cast<uint16_t>(block.starts[j] + delta);

    // A block that lost most of its text gives memory back, keeping room for regrowth.
    if (!block.region && block.capacity > 4096 && block.length < block.capacity / 4) {
        const size_t smaller = block.length + block.length / 2 + 64;
        if (void* shrunk = std::realloc(block.text, smaller)) {
            block.text = static_cast<char*>(shrunk);
            block.capacity = smaller;
        }
    }
    return true;
}

bool LineBlocks::ReplaceLines(size_t first, size_t count, const NewLine* lines, size_t n) {
    KORV_ASSERT(first <= Size() && count <= Size() - first);
    // The blocks [begin, end) are rebuilt: those holding the replaced lines (or the one the new
    // lines go into), and a small neighbour on either side so that blocks do not fragment.
    size_t begin = 0, end = 0;
    if (!m_blocks.empty()) {
        begin = first < Size() ? Locate(first) : m_blocks.size() - 1;
        end = (count > 0 ? Locate(first + count - 1) : begin) + 1;
        auto small = [this](const Block& block) {
            return block.length < m_blockBytes / 2 && block.Lines() < kMaxBlockLines / 2;
        };
        if (begin > 0 && small(m_blocks[begin - 1]))
            --begin;
        if (end < m_blocks.size() && small(m_blocks[end]))
            ++end;
    }
    std::vector<Block> built;
    try {
        Builder builder(m_blockBytes, LinesPerBlock());
        auto copyOld = [&](size_t from, size_t to) { // global line indexes within [begin, end)
            for (size_t line = from; line < to;) {
                const size_t b =
                    static_cast<size_t>(std::upper_bound(m_firstLine.begin(), m_firstLine.end(), line) -
                                        m_firstLine.begin()) -
                    1;
                const Block& block = m_blocks[b];
                for (size_t i = line - m_firstLine[b]; i < block.Lines() && line < to; ++i, ++line) {
                    NewLine copy;
                    copy.head = {block.text + block.Start(i), block.End(i) - block.Start(i)};
                    copy.info = block.InfoAt(i);
                    builder.Add(copy);
                }
            }
        };
        if (begin < end)
            copyOld(m_firstLine[begin], first);
        for (size_t k = 0; k < n; ++k)
            builder.Add(lines[k]);
        if (begin < end)
            copyOld(first + count, m_firstLine[end]);
        built = builder.Finish();
        m_blocks.reserve(m_blocks.size() - (end - begin) + built.size());
        m_firstLine.reserve(m_blocks.size() - (end - begin) + built.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Nothing below allocates: the reservations above hold every block.
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(begin),
                   m_blocks.begin() + static_cast<std::ptrdiff_t>(end));
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(begin),
                    std::make_move_iterator(built.begin()), std::make_move_iterator(built.end()));
    Renumber(begin);
    return true;
}

void LineBlocks::StartBlock(bool ended) {
    // Room grows by half at a time: an exact reservation would move every block for each new one.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(m_blocks.size() + m_blocks.size() / 2 + 16);
    if (m_firstLine.size() + 1 > m_firstLine.capacity())
        m_firstLine.reserve(m_firstLine.size() + m_firstLine.size() / 2 + 16);
    // Nothing below throws but the reservation of the records, which leaves an empty last block.
    m_blocks.emplace_back();
    m_firstLine.push_back(m_firstLine.back());
    if (m_blocks.size() > 1)
        m_blocks[m_blocks.size() - 2].Seal();
    m_blocks.back().ended = ended;
    // Room for the usual number of lines at once, so that the records do not grow step by step
    // and leave a trail of freed pieces behind each block.
    m_blocks.back().Reserve(LinesPerBlock());
}

bool LineBlocks::Append(const char* text, size_t length, uint32_t info) {
    try {
        if (m_blocks.empty() || !m_blocks.back().Takes(length, m_blockBytes)) {
            // A reader that fills blocks from the bytes as they came goes on doing so.
            StartBlock(!m_blocks.empty() && m_blocks.back().ended);
        }
        Block& block = m_blocks.back();
        const size_t ended = static_cast<size_t>(block.ended);
        if (!block.Grow(block.length + length + ended, m_blockBytes))
            return false;
        block.AddRecord(info);
        if (length)
            std::memcpy(block.text + block.length, text, length);
        if (ended)
            block.text[block.length + length] = '\n';
        block.length += length + ended;
        ++m_firstLine.back();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool LineBlocks::AppendLines(const char* text, size_t size, uint32_t info, size_t& longest) {
    // The text goes into "ended" blocks as it stands, a block's worth at a time: one copy, then
    // one scan for the line ends, which give the next lines' starts.
    const char* p = text;
    // Lines without their "\n" are not taken.
    const void* lastLF = size ? ::memrchr(text, '\n', size) : nullptr;
    const char* const end = lastLF ? static_cast<const char*>(lastLF) + 1 : text;
    uint16_t found[kMaxBlockLines + kLineStartOvershoot];
    try {
        while (p < end) {
            Block* block = m_blocks.empty() ? nullptr : &m_blocks.back();
            const bool joins = block && block->ended && block->Lines() < kMaxBlockLines &&
                               (block->Lines() == 0 || (block->info.empty() && block->uniform == info)) &&
                               block->length < m_blockBytes;
            if (block && block->Lines() == 0) {
                // An empty last block (a first line that could not be added) is taken over.
                block->ended = true;
            } else if (!joins) {
                StartBlock(true);
                block = &m_blocks.back();
            }
            const size_t old = block->length;
            const size_t available = static_cast<size_t>(end - p);
            size_t take = std::min(m_blockBytes - old, available);
            if (take < available && p[take - 1] != '\n') {
                if (const void* lf = ::memrchr(p, '\n', take)) {
                    take = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
                } else if (block->Lines() > 0) {
                    // The next line does not fit: it starts a block.
                    StartBlock(true);
                    continue;
                } else {
                    // A line longer than a block has one of its own.
                    const void* lf = std::memchr(p + take, '\n', available - take);
                    take = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
                    if (!block->Grow(take, take))
                        return false;
                    block->AddRecord(info);
                    std::memcpy(block->text, p, take);
                    block->length = take;
                    ++m_firstLine.back();
                    longest = std::max(longest, take - 1);
                    p += take;
                    continue;
                }
            }
            if (!block->text && m_appendedBytes >= kRegionAfter)
                GiveRegionText(*block);
            const size_t room = kMaxBlockLines - block->Lines();
            if (!block->Grow(old + take, m_blockBytes))
                return false;
            // The bytes are copied into the block in the same pass that finds their line ends.
            size_t lines =
                FindLineStarts(p, take, static_cast<uint32_t>(old), found, room, block->text + old);
            if (lines >= room) {
                lines = room;
                take = found[lines - 1] - old;
            }
            // The first line starts where the block's text ended; each "\n" but the last starts
            // another.
            if (block->Lines() == 0) {
                block->info.clear();
                block->uniform = info;
            }
            // Room first, so that nothing below fails halfway.
            if (block->starts.capacity() < block->Lines() + lines)
                block->starts.reserve(std::max(block->Lines() + lines, block->starts.capacity() * 2));
            block->starts.push_back(static_cast<uint16_t>(old));
            block->starts.insert(block->starts.end(), found, found + lines - 1);
            size_t start = old;
            for (size_t k = 0; k < lines; ++k) {
                longest = std::max(longest, found[k] - start - 1);
                start = found[k];
            }
            block->length = old + take;
            m_firstLine.back() += lines;
            m_appendedBytes += take;
            p += take;
        }
    } catch (const std::bad_alloc&) {
        // The lines before stay.
        return false;
    }
    return end == text + size;
}

void LineBlocks::Clear() {
    m_blocks.clear();
    if (m_region)
        m_region->Release();
    m_region = nullptr;
    m_appendedBytes = 0;
    m_blocks.shrink_to_fit();
    m_firstLine.assign(1, 0);
    m_firstLine.shrink_to_fit();
    m_hint.store(0, std::memory_order_relaxed);
}

size_t LineBlocks::BlockCount() const {
    return m_blocks.size();
}

void LineBlocks::CheckInvariants() const {
    KORV_ASSERT(m_firstLine.size() == m_blocks.size() + 1 && m_firstLine[0] == 0);
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block& block = m_blocks[b];
        // Only the reader's last block may be empty, when adding its first line failed.
        KORV_ASSERT(block.Lines() > 0 || b + 1 == m_blocks.size());
        KORV_ASSERT(block.info.empty() || block.info.size() == block.Lines());
        KORV_ASSERT(m_firstLine[b + 1] == m_firstLine[b] + block.Lines());
        KORV_ASSERT(block.length <= block.capacity && (block.capacity == 0 || block.text != nullptr));
        KORV_ASSERT(!block.region || block.region->Holds(block.text));
        KORV_ASSERT(block.Lines() <= 1 || block.length <= kMaxShared);
        KORV_ASSERT(block.Lines() <= kMaxBlockLines);
        KORV_ASSERT(block.Lines() == 0 || block.starts[0] == 0);
        for (size_t i = 0; i < block.Lines(); ++i) {
            KORV_ASSERT(block.Start(i) <= block.End(i));
            KORV_ASSERT(!block.ended || block.text[block.End(i)] == '\n');
        }
    }
}

} // namespace korv
