// The buffer's lines kept in blocks of a few hundred to a few thousand: each block holds its
// lines' text packed in one allocation and, per line, a 2-byte start and 4 bytes of state and
// marks. An edit rebuilds at most the blocks it touches and renumbers the block index, so its
// cost does not depend on where in the document it falls or where the last edit was.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace korv {

class TextRegion;

class LineBlocks {
public:
    // Bytes of text a block is filled to when blocks are built (at most kMaxShared); a block
    // holds at most kMaxBlockLines lines. The default suits documents of any size; tests pass
    // small ones.
    static constexpr size_t kDefaultBlockBytes = size_t(32) << 10;
    static constexpr size_t kMaxBlockLines = 4096;
    // A block of several lines holds at most this much text, so that its lines' starts fit in
    // 16 bits; a longer line has a block of its own.
    static constexpr size_t kMaxShared = UINT16_MAX;

    // Part of a new line's text; either may be empty.
    struct Piece {
        const char* text = nullptr;
        size_t length = 0;
    };
    // A new line is made of three pieces, back to back.
    struct NewLine {
        Piece head;
        Piece middle;
        Piece tail;
        uint32_t info = 0;
        size_t Length() const { return head.length + middle.length + tail.length; }
    };

    explicit LineBlocks(size_t blockBytes = kDefaultBlockBytes);
    ~LineBlocks();
    LineBlocks(const LineBlocks&) = delete;
    LineBlocks& operator=(const LineBlocks&) = delete;

    size_t Size() const { return m_firstLine.back(); }
    // Good until the next change.
    std::string_view Text(size_t line) const;
    size_t Length(size_t line) const { return Text(line).size(); }
    // The caller's 32 bits of state and marks for the line.
    uint32_t Info(size_t line) const;
    void SetInfo(size_t line, uint32_t info);
    // Calls f for every line's information in order.
    void ForEachInfo(const std::function<void(uint32_t&)>& f);

    // Replaces bytes [from, to) of the line by `text`, which may lie in this very buffer. False
    // (nothing changed) when memory runs out.
    bool ReplaceInLine(size_t line, size_t from, size_t to, const char* text, size_t length);
    // Replaces lines [first, first + count) by `lines` (count may be 0 to insert before `first`,
    // which may be Size()). The pieces may point into lines of this buffer, replaced ones
    // included. False (nothing changed) when memory runs out.
    bool ReplaceLines(size_t first, size_t count, const NewLine* lines, size_t n);
    // Adds a line at the end, filling the last block as the file reader goes.
    bool Append(const char* text, size_t length, uint32_t info);
    // Adds every line of `text` at the end, each ended by one "\n" that is not part of the line,
    // all with `info`: the reader's way in for a run of plain lines, one call for thousands of
    // them. False when memory ran out or the text does not end in "\n" (the lines before stay);
    // `longest` rises to the longest line.
    bool AppendLines(const char* text, size_t size, uint32_t info, size_t& longest);
    void Clear();

    // Every block's starts, sizes and the block index hold together.
    void CheckInvariants() const;
    size_t BlockCount() const;

private:
    struct Block; // defined with the code, so that its layout is the code's own business
    class Builder;

    // The block holding the line and the line's index within it.
    size_t Locate(size_t line) const;
    // Adds an empty last block; `ended`: its lines keep their "\n". Throws std::bad_alloc.
    void StartBlock(bool ended);
    // Gives an empty block a block's worth of room in the reader's current region, or leaves it
    // without when no region can be mapped.
    void GiveRegionText(Block& block);

    // Once a reader has appended this much, its blocks' text comes from regions of this size.
    static constexpr size_t kRegionAfter = size_t(4) << 20;
    static constexpr size_t kRegionBytes = size_t(4) << 20;
    void Renumber(size_t fromBlock);
    // Records reserved for a new block: about as many lines as a block's text usually holds.
    size_t LinesPerBlock() const { return std::min(kMaxBlockLines, m_blockBytes / 16 + 16); }

    std::vector<Block> m_blocks;
    // m_firstLine[b] is the index of block b's first line; one more entry holds the line count.
    std::vector<size_t> m_firstLine{0};
    size_t m_blockBytes;
    // The block of the last lookup: lines are mostly read in order.
    mutable std::atomic<size_t> m_hint{0};
    // The region the reader's blocks are carved from (one use of it is ours), and the bytes
    // appended by runs of lines since the last Clear.
    TextRegion* m_region = nullptr;
    size_t m_appendedBytes = 0;
};

} // namespace korv
