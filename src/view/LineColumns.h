// The layout of one long line kept so that character and display columns of the line convert
// with a search rather than a walk over the whole line; kept up to date through edits within the
// line. Answers exactly as DisplayColumn and CharColumn do. A line of single-column characters
// (Windows-1252, or UTF-8 that is all ASCII) keeps its tabs and the display column after each; a
// UTF-8 line with wider or narrower characters keeps the display column at a character start
// every few KB, worked out as far as it is asked for.
#pragma once

#include "platform/TextEncoding.h"

#include <string_view>
#include <vector>

namespace korv {

class LineColumns {
public:
    void Build(std::string_view text, int tabSize, TextEncoding encoding);
    // The bytes [col, col + removed) became `inserted` bytes; `text` is the line after the edit
    // (kept by the caller until the next call: the blocks are worked out from it lazily).
    void Update(std::string_view text, int col, int removed, int inserted);

    int Length() const { return m_length; }
    int TabSize() const { return m_tabSize; }
    TextEncoding Encoding() const { return m_encoding; }
    // Every character but a tab takes one column (no wide characters, marks or hex cells).
    bool Narrow() const { return !m_blocked; }
    // As DisplayColumn (TabLayout.h): -1 or a column past the end answer the width, and
    // columns past the end count one each beyond it. `text` is the line as it is now.
    int DisplayColumn(std::string_view text, int col) const;
    // As CharColumn (TabLayout.h).
    int CharColumn(std::string_view text, int display) const;

private:
    // The display column just after tab k, from the one before it.
    int After(size_t k) const;
    // Works out blocks until one starts beyond `byte` or at or beyond `display`.
    void ExtendBlocks(std::string_view text, int byte, int display) const;

    std::vector<int> m_tabs;  // the tabs' character columns, ascending
    std::vector<int> m_after; // the display column after each tab (a multiple of the tab size)
    int m_length = 0;
    int m_tabSize = 1;
    TextEncoding m_encoding = TextEncoding::Cp1252;

    // UTF-8 lines with characters not one column wide.
    struct Block {
        int byte = 0;    // a character's start
        int display = 0; // its display column
    };
    bool m_blocked = false;
    mutable std::vector<Block> m_blocks; // ascending; the first at byte 0
    mutable bool m_blocksComplete = false;
    static constexpr int kBlockBytes = 4096;
};

} // namespace korv
