/*
 * Converts between byte and display columns by walking a line. Windows-1252 lines count one column
 * per byte, UTF-8 lines decode each character and take its cell width, and tabs run to the next
 * multiple of the tab size. WalkUtf8Columns and Utf8CharColumnFrom can start from any known
 * character start and its column, which is how LineColumns resumes from its checkpoints.
 */
#include "view/TabLayout.h"

#include "platform/UnicodeTables.h"

#include <cstring>

namespace korv {

int Utf8CellWidth(const Utf8Char& c) {
    if (!c.valid)
        return 2;
    if (c.cp < 0xA0)
        return 1; // ASCII, and the control characters shown as the unprintable mark
    return CharWidth(c.cp);
}

int WalkUtf8Columns(std::string_view text, int from, int to, int display, int tabSize) {
    const char* data = text.data();
    size_t pos = static_cast<size_t>(from);
    const size_t end = static_cast<size_t>(to);
    while (pos < end) {
        const size_t plain = SkipPlainAscii(data, pos, end);
        display += static_cast<int>(plain - pos);
        pos = plain;
        if (pos >= end)
            break;
        if (data[pos] == '\t') {
            // With tab size 4, a tab at column 5 advances to 8.
            display += tabSize - display % tabSize;
            ++pos;
            continue;
        }
        const Utf8Char c = DecodeUtf8At(text, pos);
        // A character cut off by `to` is not counted, so the walk ends after the last whole
        // character.
        if (pos + static_cast<size_t>(c.length) > end)
            break;
        display += Utf8CellWidthAt(c, pos);
        pos += static_cast<size_t>(c.length);
    }
    return display;
}

int DisplayColumn(std::string_view text, int col, int tabSize, TextEncoding encoding) {
    tabSize = UsableTabSize(tabSize);
    const int length = static_cast<int>(text.size());
    const int end = col < 0 || col > length ? length : col;
    int display = 0;
    // UTF-8 is walked character by character; other encodings take one column per byte, so only
    // the tabs need finding.
    if (encoding == TextEncoding::Utf8) {
        display = WalkUtf8Columns(text, 0, end, 0, tabSize);
    } else {
        // Most lines hold no tab after their indent: jump from tab to tab.
        int pos = 0;
        const char* data = text.data();
        while (pos < end) {
            const void* found = std::memchr(data + pos, '\t', static_cast<size_t>(end - pos));
            if (!found) {
                display += end - pos;
                break;
            }
            const int tab = static_cast<int>(static_cast<const char*>(found) - data);
            display += tab - pos;
            display += tabSize - display % tabSize;
            pos = tab + 1;
        }
    }
    // Columns past the end count one each: for "abc", col 5 answers 5.
    if (col > length)
        display += col - length;
    return display;
}

int Utf8CharColumnFrom(std::string_view text, int from, int display, int displayCol, int tabSize) {
    const char* data = text.data();
    const size_t length = text.size();
    size_t pos = static_cast<size_t>(from);
    while (pos < length) {
        const size_t plain = SkipPlainAscii(data, pos, length);
        if (plain > pos) {
            // A run of plain ASCII is one column per byte, so an answer inside the run is found by
            // arithmetic without stepping through it.
            const size_t target = pos + static_cast<size_t>(displayCol > display ? displayCol - display : 0);
            if (target < plain)
                return static_cast<int>(target);
            display += static_cast<int>(plain - pos);
            pos = plain;
            if (pos >= length)
                break;
        }
        int width = 0;
        size_t next = pos + 1;
        if (data[pos] == '\t') {
            width = tabSize - display % tabSize;
        } else {
            const Utf8Char c = DecodeUtf8At(text, pos);
            width = Utf8CellWidthAt(c, pos);
            next = pos + static_cast<size_t>(c.length);
        }
        // A combining mark stays with the character before it.
        if (width > 0 && (display >= displayCol || display + width > displayCol))
            return static_cast<int>(pos);
        display += width;
        pos = next;
    }
    // A display column past the line answers its length.
    return static_cast<int>(length);
}

int CharColumn(std::string_view text, int displayCol, int tabSize, TextEncoding encoding) {
    tabSize = UsableTabSize(tabSize);
    if (encoding == TextEncoding::Utf8)
        return displayCol <= 0 ? 0 : Utf8CharColumnFrom(text, 0, 0, displayCol, tabSize);
    const int length = static_cast<int>(text.size());
    int display = 0;
    for (int c = 0; c < length; ++c) {
        if (display >= displayCol)
            return c;
        const int next = text[c] == '\t' ? display + tabSize - display % tabSize : display + 1;
        // A tab that spans the display column answers its own column: with size 4 and "a\tb",
        // display 2 gives 1 (the tab), and display 4 gives 2.
        if (next > displayCol)
            return c;
        display = next;
    }
    return length;
}

int SpacesToNextTabStop(std::string_view text, int col, int tabSize, TextEncoding encoding) {
    tabSize = UsableTabSize(tabSize);
    // At a tab stop a full tab width is answered, never 0: with size 4, column 8 gives 4 and
    // column 5 gives 3.
    return tabSize - DisplayColumn(text, col, tabSize, encoding) % tabSize;
}

} // namespace korv
