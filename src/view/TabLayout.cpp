#include "view/TabLayout.h"

#include <cstring>

namespace korv {

int DisplayColumn(std::string_view text, int col, int tabSize) {
    tabSize = UsableTabSize(tabSize);
    const int length = static_cast<int>(text.size());
    const int end = col < 0 || col > length ? length : col;
    // Most lines hold no tab after their indent: jump from tab to tab.
    int display = 0;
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
    if (col > length)
        display += col - length;
    return display;
}

int CharColumn(std::string_view text, int displayCol, int tabSize) {
    tabSize = UsableTabSize(tabSize);
    const int length = static_cast<int>(text.size());
    int display = 0;
    for (int c = 0; c < length; ++c) {
        if (display >= displayCol)
            return c;
        const int next = text[c] == '\t' ? display + tabSize - display % tabSize : display + 1;
        if (next > displayCol)
            return c;
        display = next;
    }
    return length;
}

int SpacesToNextTabStop(std::string_view text, int col, int tabSize) {
    tabSize = UsableTabSize(tabSize);
    return tabSize - DisplayColumn(text, col, tabSize) % tabSize;
}

} // namespace korv
