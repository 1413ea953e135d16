#include "view/DisplayLineBuilder.h"

#include "document/LineEnd.h"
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

} // namespace

void BuildDisplayLine(const DisplayLineInput& input, const DisplayOptions& options, DisplayLine& out) {
    const int tabSize = UsableTabSize(input.tabSize);
    const int from = std::max(0, input.fromColumn);
    const int to = input.toColumn;
    out.firstColumn = from;
    out.cells.clear();

    const std::string_view text = input.text;
    const int length = static_cast<int>(text.size());
    SpanCursor found(input.found);
    SpanCursor highlights(input.highlights);
    const bool anyFound = !input.found.empty();
    const bool anyHighlight = !input.highlights.empty();

    const bool showTabs = input.showInvisibles || options.alwaysDisplayTab;
    const bool showSpaces = input.showInvisibles || options.alwaysDisplaySpace;
    const ColourRunList* runs = input.runs;
    size_t runIndex = 0;
    int32_t runLeft = runs && !runs->empty() ? (*runs)[0].length : 0;

    const int offset = input.charOffset;
    int display = std::max(0, input.displayOffset);
    for (int i = 0; i < length; ++i) {
        if (display >= to)
            break;
        const int c = i + offset; // the character column in the line
        // The run that covers this byte.
        while (runs && runLeft <= 0 && runIndex + 1 < runs->size())
            runLeft = (*runs)[++runIndex].length;
        uint8_t item = runs && runLeft > 0 ? static_cast<uint8_t>((*runs)[runIndex].item) : 0;
        --runLeft;
        if (input.hasSelection && c >= input.selection.start && c < input.selection.end)
            item = static_cast<uint8_t>(ColourId::SelectedText);
        else if (anyFound && found.Contains(c))
            item = static_cast<uint8_t>(ColourId::FoundText);
        else if (anyHighlight && highlights.Contains(c))
            item = static_cast<uint8_t>(ColourId::Highlight);

        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte == '\t') {
            const int width = tabSize - display % tabSize;
            for (int i = 0; i < width; ++i) {
                const int column = display + i;
                if (column >= from && column < to)
                    out.cells.push_back({i == 0 && showTabs ? options.tabChar : uint8_t(' '), item});
            }
            display += width;
            continue;
        }
        if (display >= from) {
            uint8_t ch = byte;
            if (byte == ' ')
                ch = showSpaces ? options.spaceChar : uint8_t(' ');
            else if (IsUnprintable(byte))
                ch = options.unprintableChar;
            out.cells.push_back({ch, item});
        }
        ++display;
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
            out.cells.push_back({' ', item});
        return;
    }
    if (input.lastLine) {
        out.cells.push_back({options.eofChar, item});
        return;
    }
    switch (input.lineEndKind) {
    case kLineEndUnix:
        out.cells.push_back({options.lfChar, item});
        break;
    case kLineEndDos:
        out.cells.push_back({options.crlfChar, item});
        break;
    case kLineEndMac:
        out.cells.push_back({options.returnChar, item});
        break;
    default:
        if (input.selectionContinues)
            out.cells.push_back({' ', item});
        break;
    }
}

DisplayLine BuildDisplayLine(const DisplayLineInput& input, const DisplayOptions& options) {
    DisplayLine line;
    BuildDisplayLine(input, options, line);
    return line;
}

} // namespace korv
