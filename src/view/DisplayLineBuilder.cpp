#include "view/DisplayLineBuilder.h"

#include "document/LineEnd.h"
#include "platform/Cp1252.h"
#include "platform/Utf8.h"
#include "settings/ColourItem.h"
#include "view/TabLayout.h"

#include <algorithm>

namespace korv {

namespace {

// Walks spans sorted by start while the column only grows: a span passed over ends before the
// column, so none that could still contain it is skipped.
class SpanCursor {
public:
    explicit SpanCursor(std::span<const ColumnSpan> spans) : m_spans(spans) {}
    bool Contains(int col) {
        while (m_next < m_spans.size() && m_spans[m_next].end <= col)
            ++m_next;
        return m_next < m_spans.size() && m_spans[m_next].start <= col;
    }

private:
    std::span<const ColumnSpan> m_spans;
    size_t m_next = 0;
};

constexpr char32_t kDottedCircle = U'\u25CC';

// Puts a combining mark on the last cell laid out (a wide character's head, not its tail); a
// mark with no cell before it in this stretch is not shown.
void JoinMark(DisplayLine& out, char32_t mark) {
    if (out.cells.empty())
        return;
    size_t at = out.cells.size() - 1;
    if (out.cells[at].kind == kCellWideTail && at > 0)
        --at;
    DisplayCell& cell = out.cells[at];
    if (cell.kind == kCellChar) {
        const char32_t base = cell.ch;
        cell.ch = static_cast<char32_t>(out.clusters.size());
        cell.kind = kCellCluster;
        out.clusters += base;
        out.clusters += mark;
        out.clusters += U'\0';
    } else if (cell.kind == kCellCluster && !out.clusters.empty()) {
        // The last cluster made is this cell's: the mark goes before its end.
        out.clusters.back() = mark;
        out.clusters += U'\0';
    }
}

} // namespace

void BuildDisplayLine(const DisplayLineInput& input, const DisplayOptions& options, DisplayLine& out) {
    const int tabSize = UsableTabSize(input.tabSize);
    const int from = std::max(0, input.fromColumn);
    const int to = input.toColumn;
    out.firstColumn = from;
    out.cells.clear();
    out.clusters.clear();

    const std::string_view text = input.text;
    const int length = static_cast<int>(text.size());
    SpanCursor found(input.found);
    SpanCursor highlights(input.highlights);
    const bool anyFound = !input.found.empty();
    const bool anyHighlight = !input.highlights.empty();
    const bool utf8 = input.encoding == TextEncoding::Utf8;

    const bool showTabs = input.showInvisibles || options.alwaysDisplayTab;
    const bool showSpaces = input.showInvisibles || options.alwaysDisplaySpace;
    const char32_t tabMark = showTabs ? Cp1252ToUnicode(options.tabChar) : U' ';
    const char32_t spaceMark = showSpaces ? Cp1252ToUnicode(options.spaceChar) : U' ';
    const char32_t unprintableMark = Cp1252ToUnicode(options.unprintableChar);
    const ColourRunList* runs = input.runs;
    size_t runIndex = 0;
    int32_t runLeft = runs && !runs->empty() ? (*runs)[0].length : 0;
    // The item of the run that covers the next byte, passing over `bytes` bytes.
    const auto takeRun = [&](int bytes) {
        uint8_t item = 0;
        for (int k = 0; k < bytes; ++k) {
            while (runs && runLeft <= 0 && runIndex + 1 < runs->size())
                runLeft = (*runs)[++runIndex].length;
            if (k == 0)
                item = runs && runLeft > 0 ? static_cast<uint8_t>((*runs)[runIndex].item) : 0;
            --runLeft;
        }
        return item;
    };

    const int offset = input.charOffset;
    int display = std::max(0, input.displayOffset);
    for (int i = 0; i < length;) {
        // Past the last column only the marks of the last character are still taken.
        if (display >= to && (!utf8 || static_cast<uint8_t>(text[i]) < 0x80))
            break;
        const int c = i + offset; // the character column in the line
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        // The character: its bytes, its cell width and what it shows as.
        int bytes = 1;
        int width = 1;
        char32_t ch = byte;
        uint8_t kind = kCellChar;
        bool lonelyMark = false;
        if (byte >= 0x80) {
            if (utf8) {
                const Utf8Char decoded = DecodeUtf8(text.data() + i, static_cast<size_t>(length - i));
                bytes = decoded.length;
                width = Utf8CellWidthAt(decoded, static_cast<size_t>(c));
                lonelyMark = width == 1 && decoded.valid && Utf8CellWidth(decoded) == 0;
                ch = decoded.cp;
                if (!decoded.valid)
                    kind = kCellHexByte;
                else if (ch < 0xA0)
                    ch = unprintableMark;
            } else {
                ch = IsUnprintable(byte) ? unprintableMark : Cp1252ToUnicode(byte);
            }
        } else if (byte == ' ') {
            ch = spaceMark;
        } else if (byte != '\t' && IsUnprintable(byte)) {
            ch = unprintableMark;
        }
        if (display >= to && width != 0)
            break;
        uint8_t item = takeRun(bytes);
        if (input.hasSelection && c >= input.selection.start && c < input.selection.end)
            item = static_cast<uint8_t>(ColourId::SelectedText);
        else if (anyFound && found.Contains(c))
            item = static_cast<uint8_t>(ColourId::FoundText);
        else if (anyHighlight && highlights.Contains(c))
            item = static_cast<uint8_t>(ColourId::Highlight);
        i += bytes;

        if (byte == '\t') {
            const int tabWidth = tabSize - display % tabSize;
            for (int k = 0; k < tabWidth; ++k) {
                const int column = display + k;
                if (column >= from && column < to)
                    out.cells.push_back({k == 0 ? tabMark : U' ', item, kCellChar});
            }
            display += tabWidth;
            continue;
        }
        if (width == 0) {
            // Drawn with the character before it when that is shown (its cell may be the last
            // one of the window or of a wrapped row); with it off the window's left edge, the
            // mark is too.
            if (display >= from)
                JoinMark(out, ch);
            continue;
        }
        if (lonelyMark) {
            // A mark that starts the line has nothing to join: it is shown on a dotted circle,
            // in a cell of its own, as the font machinery shows a mark without a base.
            if (display >= from) {
                out.cells.push_back({kDottedCircle, item, kCellChar});
                JoinMark(out, ch);
            }
            display += 1;
            continue;
        }
        if (display >= from)
            out.cells.push_back({ch, item, kind});
        if (width == 2 && display + 1 >= from && display + 1 < to)
            out.cells.push_back({0, item, kCellWideTail});
        display += width;
    }
    if (!input.reachesLineEnd || display < from || display >= to)
        return;

    // The line-end cell.
    const bool shown =
        input.showInvisibles || (input.lastLine ? options.alwaysDisplayEOF : options.alwaysDisplayEOL);
    const uint8_t item =
        static_cast<uint8_t>(input.selectionContinues ? ColourId::SelectedText : ColourId::NormalText);
    if (!shown) {
        if (input.selectionContinues)
            out.cells.push_back({U' ', item, kCellChar});
        return;
    }
    if (input.lastLine) {
        out.cells.push_back({Cp1252ToUnicode(options.eofChar), item, kCellChar});
        return;
    }
    switch (input.lineEndKind) {
    case kLineEndUnix:
        out.cells.push_back({Cp1252ToUnicode(options.lfChar), item, kCellChar});
        break;
    case kLineEndDos:
        out.cells.push_back({Cp1252ToUnicode(options.crlfChar), item, kCellChar});
        break;
    case kLineEndMac:
        out.cells.push_back({Cp1252ToUnicode(options.returnChar), item, kCellChar});
        break;
    default:
        if (input.selectionContinues)
            out.cells.push_back({U' ', item, kCellChar});
        break;
    }
}

DisplayLine BuildDisplayLine(const DisplayLineInput& input, const DisplayOptions& options) {
    DisplayLine line;
    BuildDisplayLine(input, options, line);
    return line;
}

} // namespace korv
