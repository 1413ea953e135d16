#include "view/WrapColumns.h"

#include "platform/Utf8.h"
#include "view/TabLayout.h"

#include <climits>

namespace korv {

namespace {

// Walks the characters of a UTF-8 line, keeping the display column and the empty cells left
// before each character that moved to a new row. `stop(display, width, empties, moved)` is
// asked for every character or run (with `empties` counting the character's own empty cell when
// it `moved`) and ends the walk by answering true. Runs of ASCII other than tab are passed over in one step:
// they never move.
template <typename Stop>
void WalkRows(std::string_view text, int tabSize, int columns, int& display, int& empties, Stop stop) {
    const char* data = text.data();
    const size_t length = text.size();
    size_t pos = 0;
    while (pos < length) {
        const size_t plain = SkipPlainAscii(data, pos, length);
        if (plain > pos) {
            if (stop(display, static_cast<int>(plain - pos), empties, false))
                return;
            display += static_cast<int>(plain - pos);
            pos = plain;
            if (pos >= length)
                break;
        }
        if (data[pos] == '\t') {
            const int width = tabSize - display % tabSize;
            if (stop(display, width, empties, false))
                return;
            display += width;
            ++pos;
            continue;
        }
        const Utf8Char c = DecodeUtf8At(text, pos);
        const int width = Utf8CellWidthAt(c, pos);
        const bool moved = width == 2 && (display + empties) % columns == columns - 1;
        if (moved)
            ++empties;
        if (stop(display, width, empties, moved))
            return;
        display += width;
        pos += static_cast<size_t>(c.length);
    }
}

bool NothingMoves(std::string_view text, TextEncoding encoding, int columns) {
    return encoding != TextEncoding::Utf8 || columns < 2 || text.empty();
}

} // namespace

int WrappedColumn(std::string_view text, int display, int tabSize, TextEncoding encoding, int columns) {
    if (NothingMoves(text, encoding, columns) || display <= 0)
        return display;
    tabSize = UsableTabSize(tabSize);
    int at = 0;
    int empties = 0;
    // Up to the character that holds `display` (its own empty cell included).
    WalkRows(text, tabSize, columns, at, empties,
             [display](int start, int width, int, bool) { return start + width > display; });
    return display + empties;
}

int UnwrappedColumn(std::string_view text, int wrapped, int tabSize, TextEncoding encoding, int columns) {
    if (NothingMoves(text, encoding, columns) || wrapped <= 0)
        return wrapped;
    tabSize = UsableTabSize(tabSize);
    int at = 0;
    int empties = 0;
    int answer = INT_MIN;
    WalkRows(text, tabSize, columns, at, empties, [&](int start, int width, int before, bool moved) {
        if (moved && start + before - 1 == wrapped) {
            // The empty cell this character left behind it.
            answer = start;
            return true;
        }
        if (start + before + width > wrapped) {
            answer = wrapped - before;
            return true;
        }
        return false;
    });
    return answer != INT_MIN ? answer : wrapped - empties;
}

} // namespace korv
