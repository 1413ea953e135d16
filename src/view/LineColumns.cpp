/*
 * Converts between a line's byte columns and display columns from a kept index instead of a walk
 * over the line. Build makes the index, Update patches it after an edit inside the line, and
 * DisplayColumn and CharColumn answer from it. A narrow line keeps each tab and the display column
 * after it, so a query is a binary search plus arithmetic. A UTF-8 line with non-ASCII bytes keeps
 * checkpoints that the queries extend as far as they need, which is why the block fields are
 * mutable and each query takes the text.
 */
#include "view/LineColumns.h"

#include "platform/Utf8.h"
#include "view/TabLayout.h"

#include <algorithm>
#include <cstring>

namespace korv {

namespace {

// Answers false at the first byte of 0x80 or more where the scan stops; a lower byte it stops at,
// such as a tab, is stepped over.
bool AllAscii(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        at = SkipPlainAscii(text.data(), at, text.size());
        if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80)
            return false;
        ++at;
    }
    return true;
}

} // namespace

// A tab starts where the previous one ended, plus the characters between them (the first tab at
// its own column), and runs to the next multiple of the tab size: with size 4, a tab starting at 5
// ends at 8, and one starting at 8 ends at 12.
int LineColumns::After(size_t k) const {
    const int start = k == 0 ? m_tabs[0] : m_after[k - 1] + (m_tabs[k] - m_tabs[k - 1] - 1);
    return start + m_tabSize - start % m_tabSize;
}

void LineColumns::Build(std::string_view text, int tabSize, TextEncoding encoding) {
    m_tabSize = UsableTabSize(tabSize);
    m_encoding = encoding;
    m_length = static_cast<int>(text.size());
    m_tabs.clear();
    m_after.clear();
    m_blocks.clear();
    m_blocksComplete = false;
    // A blocked line starts with only the checkpoint at byte 0; the others are worked out when a
    // query needs them.
    m_blocked = encoding == TextEncoding::Utf8 && !AllAscii(text);
    if (m_blocked) {
        m_blocks.push_back({0, 0});
        return;
    }
    const char* data = text.data();
    for (size_t pos = 0; pos < text.size();) {
        const void* found = std::memchr(data + pos, '\t', text.size() - pos);
        if (!found)
            break;
        const size_t tab = static_cast<size_t>(static_cast<const char*>(found) - data);
        m_tabs.push_back(static_cast<int>(tab));
        m_after.push_back(0);
        m_after.back() = After(m_tabs.size() - 1);
        pos = tab + 1;
    }
}

void LineColumns::Update(std::string_view text, int col, int removed, int inserted) {
    // An edit that does not fit the stored length rebuilds the index: removing 2 bytes of a
    // 10-byte line and inserting 3 must leave 11.
    if (col < 0 || removed < 0 || inserted < 0 || col + removed > m_length ||
        static_cast<int>(text.size()) != m_length - removed + inserted) {
        Build(text, m_tabSize, m_encoding);
        return;
    }
    if (m_blocked) {
        // Blocks that start before the edit keep their columns; the rest are worked out again
        // when asked for.
        const auto keep = std::upper_bound(m_blocks.begin(), m_blocks.end(), col,
                                           [](int c, const Block& b) { return c < b.byte; });
        // The block at byte 0 always stays, so every query has a checkpoint to walk from.
        m_blocks.erase(std::max(keep, m_blocks.begin() + 1), m_blocks.end());
        m_blocksComplete = false;
        m_length = static_cast<int>(text.size());
        return;
    }
    if (m_encoding == TextEncoding::Utf8 &&
        !AllAscii(text.substr(static_cast<size_t>(col), static_cast<size_t>(inserted)))) {
        Build(text, m_tabSize, m_encoding);
        return;
    }
    // The tabs in [first, last) lay in the removed bytes; the tabs of the inserted bytes take
    // their place, at their new columns.
    const auto first = std::lower_bound(m_tabs.begin(), m_tabs.end(), col) - m_tabs.begin();
    const auto last = std::lower_bound(m_tabs.begin(), m_tabs.end(), col + removed) - m_tabs.begin();
    std::vector<int> added;
    for (int c = col; c < col + inserted; ++c)
        if (text[static_cast<size_t>(c)] == '\t')
            added.push_back(c);
    m_tabs.erase(m_tabs.begin() + first, m_tabs.begin() + last);
    m_tabs.insert(m_tabs.begin() + first, added.begin(), added.end());
    m_after.erase(m_after.begin() + first, m_after.begin() + last);
    m_after.insert(m_after.begin() + first, added.size(), 0);
    const size_t tail = static_cast<size_t>(first) + added.size();
    const int delta = inserted - removed;
    for (size_t k = tail; k < m_tabs.size(); ++k)
        m_tabs[k] += delta;
    for (size_t k = static_cast<size_t>(first); k < tail; ++k)
        m_after[k] = After(k);
    // Past the first tab after the edit every tab moves by the same multiple of the tab size.
    if (tail < m_tabs.size()) {
        // With size 4, inserting "xx" at column 0 of "ab\tc\td" moves the first tab from 2 to 4
        // and its end from 4 to 8; the second tab's end moves by the same 4, from 8 to 12.
        const int before = m_after[tail];
        m_after[tail] = After(tail);
        const int shift = m_after[tail] - before;
        if (shift != 0)
            for (size_t k = tail + 1; k < m_after.size(); ++k)
                m_after[k] += shift;
    }
    m_length = static_cast<int>(text.size());
}

void LineColumns::ExtendBlocks(std::string_view text, int byte, int display) const {
    while (!m_blocksComplete && m_blocks.back().byte <= byte && m_blocks.back().display < display) {
        const Block last = m_blocks.back();
        // The next block starts at the first character start at least kBlockBytes on.
        int end = std::min(m_length, last.byte + kBlockBytes);
        end = static_cast<int>(Utf8CharStart(text, static_cast<size_t>(end)));
        if (end <= last.byte) {
            m_blocksComplete = true;
            break;
        }
        const int next = WalkUtf8Columns(text, last.byte, end, last.display, m_tabSize);
        // No block is stored at the end of the line; a query past the last block walks from that
        // block.
        if (end >= m_length) {
            m_blocksComplete = true;
            break;
        }
        m_blocks.push_back({end, next});
    }
}

int LineColumns::DisplayColumn(std::string_view text, int col) const {
    const int end = col < 0 || col > m_length ? m_length : col;
    int display = 0;
    if (m_blocked) {
        ExtendBlocks(text, end, INT32_MAX);
        // This is the last block starting at or before the column, so the walk covers about one
        // block's bytes.
        const auto at = std::upper_bound(m_blocks.begin(), m_blocks.end(), end,
                                         [](int c, const Block& b) { return c < b.byte; }) -
                        1;
        display = WalkUtf8Columns(text, at->byte, end, at->display, m_tabSize);
    } else {
        const auto k = std::lower_bound(m_tabs.begin(), m_tabs.end(), end) - m_tabs.begin();
        // The end of the last tab before the column, plus one for each character after it: in
        // "xxab\tc\td" with size 4, column 7 gives 12 + 0 = 12.
        display = k == 0 ? end : m_after[k - 1] + (end - m_tabs[k - 1] - 1);
    }
    if (col > m_length)
        display += col - m_length;
    return display;
}

int LineColumns::CharColumn(std::string_view text, int display) const {
    if (display <= 0)
        return 0;
    if (m_blocked) {
        ExtendBlocks(text, INT32_MAX, display);
        // The last block that starts before the display column: the character there may begin
        // in the block before one that starts at it.
        auto at = std::lower_bound(m_blocks.begin(), m_blocks.end(), display,
                                   [](const Block& b, int d) { return b.display < d; });
        if (at != m_blocks.begin())
            --at;
        return Utf8CharColumnFrom(text, at->byte, at->display, display, m_tabSize);
    }
    // The last tab that starts at or before the display column.
    size_t low = 0;
    size_t high = m_tabs.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int start = mid == 0 ? m_tabs[0] : m_after[mid - 1] + (m_tabs[mid] - m_tabs[mid - 1] - 1);
        if (start <= display)
            low = mid + 1;
        else
            high = mid;
    }
    int col = display;
    if (low > 0) {
        const size_t k = low - 1;
        // Inside the tab's cells the answer is the tab itself; past them it is one column per
        // character. With tabs at 4 (ending at 8) and 6, display 8 gives 5, and display 9 gives 6,
        // the second tab.
        col = display < m_after[k] ? m_tabs[k] : m_tabs[k] + 1 + (display - m_after[k]);
    }
    return std::min(col, m_length);
}

} // namespace korv
