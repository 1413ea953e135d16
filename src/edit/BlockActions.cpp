/*
 * Implements the block editing actions: indenting and unindenting whole lines, tabifying and
 * untabifying, changing case, and aligning or justifying a paragraph. Each action's MakePlan reads
 * the view's selection (or the cursor's line, word or paragraph when nothing is selected) and
 * copies that range as text. It then builds the replacement text with the free functions here
 * (WholeLines, TabifyText, UntabifyText, AlignWords), which also work on their own. A plan holds
 * one edit plus how the selection should end up, and MakePlan answers false when the text would
 * not change, so no edit is planned. Again builds a fresh action with the same command and mode so
 * that the action can be repeated.
 */
#include "edit/BlockActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/CommandIds.h"
#include "edit/DeleteActions.h"
#include "edit/EditChars.h"
#include "edit/EditContext.h"
#include "platform/Utf8.h"
#include "settings/Preferences.h"
#include "view/CTextView.h"
#include "view/EditState.h"
#include "view/TabLayout.h"

#include <algorithm>

namespace korv {

// Widens a selection to whole lines: it starts at column 0 of its first line and runs to the start
// of the line after its last, or to the end of the buffer's last line. Example: in a 10-line
// buffer, (2,3)-(4,5) becomes (2,0)-(5,0), and (2,3)-(4,0) becomes (2,0)-(4,0).
TEXTRANGE WholeLines(const LineBuffer& buffer, TEXTRANGE selection) {
    selection.Normalise();
    TEXTRANGE range{{selection.start.line, 0}, selection.end};
    // A multi-line selection that ends at column 0 only touches its last line, so that line is
    // left out.
    if (selection.end.line > selection.start.line && selection.end.col == 0)
        return range;
    if (selection.end.line + 1 < buffer.LineCount())
        range.end = {selection.end.line + 1, 0};
    else
        range.end = {selection.end.line, buffer.LineLength(selection.end.line)};
    return range;
}

namespace {

// Splits text into lines, each with its terminator. A text ending in a line end has no empty
// line after it.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // Pieces are views into `text`, so the string must outlive the vector.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            // A CR followed by LF is one terminator; a lone CR or LF ends a line too. Example:
            // "a\r\nb\nc" gives "a\r\n", "b\n", "c".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The line's length without its trailing CR and LF bytes.
size_t ContentLength(std::string_view line) {
    size_t length = line.size();
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    return length;
}

// How much leading indentation one unindent takes off: spaces up to the tab size, and a tab in
// that reach together with the spaces before it.
size_t UnindentLength(std::string_view line, int tabSize) {
    // Example with tab size 4: "  \tx" gives 3 and "      x" gives 4, while "x" or "\tx" give 0
    // and 1.
    size_t at = 0;
    while (at < line.size() && at < static_cast<size_t>(tabSize)) {
        if (line[at] == ' ') {
            ++at;
        } else if (line[at] == '\t') {
            ++at;
            break;
        } else {
            break;
        }
    }
    return at;
}

} // namespace

bool PlanIndent(CTextDoc& doc, const CTextView* view, TEXTRANGE selection, bool cursorAtStart, bool unindent,
                TextEditAction::Plan& plan) {
    const LineBuffer& buffer = doc.Buffer();
    // An empty buffer has no line to take a position on.
    if (buffer.LineCount() == 0)
        return false;
    const TEXTRANGE range = WholeLines(buffer, selection);
    const std::string text = buffer.CopyRange(range.start, range.end, kLineEndNone);
    std::vector<std::string_view> lines = SplitLines(text);
    // A range that ends on its last line (not before it) holds that line even when it is
    // empty, and empty lines are indented too.
    const bool endsBeforeLine = range.end.col == 0 && range.end.line > range.start.line;
    // When the text ends in a line end, or is empty, an empty view of the text's end stands for
    // the range's last line, so that this line is indented as well. Example: a range copied as
    // "a\n" indents to "\ta\n\t".
    if (!endsBeforeLine && (lines.empty() || ContentLength(lines.back()) != lines.back().size()))
        lines.push_back(std::string_view(text).substr(text.size()));
    const int tabSize = TabSizeFor(doc, view);
    // One indent step is tab-size spaces when the preferences insert spaces, or else one tab.
    const std::string unit = PrefsFor(view).InsertSpaces() ? std::string(tabSize, ' ') : std::string("\t");
    std::string out;
    out.reserve(text.size() + lines.size() * unit.size());
    // The cursor's shift on the first line, which holds the cursor when there is no selection. An
    // unindent takes only what that line lost, and an indent adds one unit to each line.
    int firstShift = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (unindent) {
            // Only the line's content is measured, so the line end stays with the line.
            const size_t removed = UnindentLength(line.substr(0, ContentLength(line)), tabSize);
            out.append(line.substr(removed));
            if (i == 0)
                firstShift = -static_cast<int>(removed);
        } else {
            out.append(unit).append(line);
            firstShift = static_cast<int>(unit.size());
        }
    }
    // An unchanged text (unindenting lines that have no indentation) plans nothing.
    if (out == text)
        return false;
    plan.edits.push_back({range.start, range.end, std::move(out)});
    if (selection.IsEmpty()) {
        // Without a selection the cursor stays on its text.
        plan.explicitSelection = true;
        // The shift is clamped at column 0: with the cursor at column 2 and 4 columns removed, it
        // lands on 0.
        plan.cursor = {selection.start.line, std::max(0, selection.start.col + firstShift)};
        plan.anchor = plan.cursor;
    } else {
        // A selection is replaced by the rewritten lines, with the cursor at whichever end it was
        // before.
        plan.selectResult = true;
        plan.cursorAtStart = cursorAtStart;
    }
    return true;
}

IndentAction::IndentAction(int commandId, bool unindent)
    : TextEditAction(commandId, unindent ? "Unindent" : "Indent"), m_unindent(unindent) {}

std::unique_ptr<TextEditAction> IndentAction::Again() const {
    return std::make_unique<IndentAction>(CommandId(), m_unindent);
}

bool IndentAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    // The cursor counts as at the start when it lies before the anchor.
    return PlanIndent(doc, view, view->Selection(), view->Cursor() < view->Anchor(), m_unindent, plan);
}

// ---- Tabify and untabify ----------------------------------------------------------------------

namespace {

// A character of a UTF-8 text other than a tab or line end at `i`: appended to `out`, with the
// columns it takes as the view lays them out (a combining mark at the start of a line takes a
// cell of its own). Answers the bytes it has.
size_t CopyCharacter(std::string_view text, size_t i, TextEncoding encoding, std::string& out, int& col) {
    // Outside UTF-8, and for any byte below 0x80, one byte takes one column.
    if (encoding != TextEncoding::Utf8 || static_cast<unsigned char>(text[i]) < 0x80) {
        out += text[i];
        ++col;
        return 1;
    }
    const Utf8Char c = DecodeUtf8At(text, i);
    out.append(text.substr(i, static_cast<size_t>(c.length)));
    // A character at column 0 that follows a line end (or starts the text) is measured as if at a
    // line start.
    const bool lineStart = col == 0 && (i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r');
    col += Utf8CellWidthAt(c, lineStart ? 0 : 1);
    return static_cast<size_t>(c.length);
}

} // namespace

// Replaces runs of spaces that reach a tab stop with one tab. `column` is the display column where
// the text starts, so the stops line up with the line. Example with tab size 4 at column 0: "ab
// x" becomes "ab\tx", but "abc x" is kept because its run is a single space.
std::string TabifyText(std::string_view text, int column, int tabSize, TextEncoding encoding) {
    // A tab size below 1 is treated as 1, which keeps the divisions below away from zero.
    tabSize = std::max(1, tabSize);
    std::string out;
    out.reserve(text.size());
    int col = column;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += c;
            col = 0;
            ++i;
            continue;
        }
        if (c == '\t') {
            out += c;
            // A tab moves on to the next stop: column 5 with tab size 4 becomes 8.
            col = (col / tabSize + 1) * tabSize;
            ++i;
            continue;
        }
        if (c != ' ') {
            i += CopyCharacter(text, i, encoding, out, col);
            continue;
        }
        // A run of spaces, with at most one tab ending it, never beyond the next tab stop.
        const int nextStop = (col / tabSize + 1) * tabSize;
        size_t j = i;
        int runCol = col;
        // A tab inside the run ends it at the stop, so " \t" at column 0 collapses to one tab.
        while (j < text.size() && runCol < nextStop) {
            if (text[j] == ' ') {
                ++runCol;
                ++j;
            } else if (text[j] == '\t') {
                runCol = nextStop;
                ++j;
                break;
            } else {
                break;
            }
        }
        // A single space, or a run that stops short of the stop, is copied unchanged.
        if (j - i > 1 && runCol == nextStop)
            out += '\t';
        else
            out.append(text.substr(i, j - i));
        col = runCol;
        i = j;
    }
    return out;
}

std::string UntabifyText(std::string_view text, int column, int tabSize, TextEncoding encoding) {
    tabSize = std::max(1, tabSize);
    std::string out;
    out.reserve(text.size());
    int col = column;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\t') {
            // A tab becomes the spaces up to the next stop: at column 5 with tab size 4, that is 3
            // spaces.
            const int spaces = tabSize - col % tabSize;
            out.append(spaces, ' ');
            col += spaces;
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += c;
            col = 0;
            ++i;
        } else {
            i += CopyCharacter(text, i, encoding, out, col);
        }
    }
    return out;
}

TabifyAction::TabifyAction(int commandId, bool untabify)
    : TextEditAction(commandId, untabify ? "Untabify" : "Tabify"), m_untabify(untabify) {}

std::unique_ptr<TextEditAction> TabifyAction::Again() const {
    return std::make_unique<TabifyAction>(CommandId(), m_untabify);
}

bool TabifyAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const LineBuffer& buffer = doc.Buffer();
    TEXTRANGE range = view->Selection();
    const bool selected = !range.IsEmpty();
    // Without a selection, the whole cursor line is rewritten.
    if (!selected)
        range = {{range.start.line, 0}, {range.start.line, buffer.LineLength(range.start.line)}};
    const std::string text = buffer.CopyRange(range.start, range.end, kLineEndNone);
    const int tabSize = TabSizeFor(doc, view);
    const TextEncoding encoding = doc.Encoding();
    // The start's display column lets the tab stops in the copied text match the view's layout.
    const int column = view->DisplayColumnOf(range.start.line, range.start.col);
    std::string out = m_untabify ? UntabifyText(text, column, tabSize, encoding)
                                 : TabifyText(text, column, tabSize, encoding);
    if (out == text)
        return false;
    if (selected) {
        plan.selectResult = true;
        plan.cursorAtStart = view->Cursor() < view->Anchor();
    } else {
        // The cursor keeps its display column on the rewritten line.
        const int goal = DisplayColumn(text, view->Cursor().col, tabSize, encoding);
        plan.explicitSelection = true;
        plan.cursor = plan.anchor = {range.start.line, CharColumn(out, goal, tabSize, encoding)};
    }
    plan.edits.push_back({range.start, range.end, std::move(out)});
    return true;
}

// ---- Case -------------------------------------------------------------------------------------

CaseAction::CaseAction(int commandId) : TextEditAction(commandId, "Change case") {}

std::unique_ptr<TextEditAction> CaseAction::Again() const {
    return std::make_unique<CaseAction>(CommandId());
}

bool CaseAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const LineBuffer& buffer = doc.Buffer();
    TEXTRANGE range = view->Selection();
    if (range.IsEmpty())
        range = WordAt(buffer, doc.Language(), view->Cursor(), doc.Encoding());
    if (range.IsEmpty())
        return false;
    const std::string text = buffer.CopyRange(range.start, range.end, kLineEndNone);
    std::string out;
    switch (CommandId()) {
    case kCmdSelectionUpper:
        out = UpperText(text, doc.Encoding());
        break;
    case kCmdSelectionLower:
        out = LowerText(text, doc.Encoding());
        break;
    case kCmdSelectionCapitalise:
        out = CapitaliseText(text, doc.Encoding());
        break;
    // Any other command toggles the case of each character.
    default:
        out = ToggleCaseText(text, doc.Encoding());
        break;
    }
    if (out == text)
        return false;
    plan.edits.push_back({range.start, range.end, std::move(out)});
    // The same length: the selection (or the cursor) stays where it was.
    plan.explicitSelection = true;
    plan.anchor = view->Anchor();
    plan.cursor = view->Cursor();
    return true;
}

// ---- Align ------------------------------------------------------------------------------------

namespace {

// Widens the gaps of a filled line so that it reaches `width`.
std::string Justify(const std::string& line, int width) {
    std::vector<size_t> gaps;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ' ')
            gaps.push_back(i);
    const int g = static_cast<int>(gaps.size());
    const int e = width - static_cast<int>(line.size());
    // A line without spaces, or one that already reaches the width, is left as it is.
    if (g < 1 || e < 1)
        return line;
    std::vector<int> extra(g, e / g);
    std::vector<bool> more(g, false);
    const int r = e % g;
    int step = r < 3 ? g / (r + 1) : g / r;
    step = std::max(1, step);
    int index = r >= 3 ? step + 1 : step;
    int placed = 0;
    // Every gap is reached at the latest once the step is down to 1.
    for (int guard = 0; placed < r && guard < 4 * g * (step + 2); ++guard) {
        if (index >= g) {
            index = 0;
            if (step >= 2)
                --step;
        }
        if (!more[index]) {
            more[index] = true;
            ++placed;
        }
        index += step;
    }
    std::string out;
    size_t from = 0;
    for (int i = 0; i < g; ++i) {
        out.append(line, from, gaps[i] + 1 - from);
        out.append(extra[i] + (more[i] ? 1 : 0), ' ');
        from = gaps[i] + 1;
    }
    out.append(line, from, std::string::npos);
    return out;
}

} // namespace

std::vector<std::string> AlignWords(const std::vector<std::string>& words, int commandId, int lhsMargin,
                                    int rhsMargin, int tabSize, bool insertSpaces) {
    std::vector<std::string> lines;
    const int lhs = std::max(0, lhsMargin);
    // The text's width is the distance between the margins; with none left, no lines are built.
    const int width = rhsMargin - lhs;
    if (width < 1)
        return lines;
    // Filled lines; the last one is marked so that it can be aligned on its own terms.
    std::vector<std::string> filled;
    std::string line;
    for (const std::string& word : words) {
        if (word.empty())
            continue;
        const int length = static_cast<int>(word.size());
        // A word longer than the width goes onto its own lines, cut into width-sized pieces.
        if (length > width) {
            if (!line.empty())
                filled.push_back(std::move(line));
            line.clear();
            for (size_t at = 0; at < word.size(); at += width)
                filled.push_back(word.substr(at, width));
            continue;
        }
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size()) + length < width) {
            line += ' ';
            line += word;
        } else {
            filled.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty())
        filled.push_back(std::move(line));

    for (size_t i = 0; i < filled.size(); ++i) {
        const std::string& text = filled[i];
        const int length = static_cast<int>(text.size());
        const bool last = i + 1 == filled.size();
        int indent = lhs;
        std::string body = text;
        switch (commandId) {
        case kCmdAlignCentre:
        case kCmdAlignCenter:
            // Example: width 20, length 10 and left margin 4 give an indent of 9.
            indent = (width - length) / 2 + lhs;
            break;
        case kCmdAlignRight:
            indent = rhsMargin - length;
            if (indent < 1)
                indent = 0;
            break;
        case kCmdAlignJustify:
            // A justified text ends with a left-aligned line.
            if (!last)
                body = Justify(text, width);
            break;
        default:
            break;
        }
        // Each line is prefixed with the indent that IndentString builds for that column from the
        // tab size and the insert-spaces setting.
        lines.push_back(IndentString(indent, tabSize, insertSpaces) + body);
    }
    return lines;
}

AlignAction::AlignAction(int commandId) : TextEditAction(commandId, "Align") {}

std::unique_ptr<TextEditAction> AlignAction::Again() const {
    return std::make_unique<AlignAction>(CommandId());
}

bool AlignAction::MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) {
    if (!view)
        return false;
    const LineBuffer& buffer = doc.Buffer();
    if (buffer.LineCount() == 0)
        return false;
    const auto blank = [&](int line) {
        return LeadingBlanks(buffer.LineText(line)).size() == buffer.LineText(line).size();
    };
    int first = 0;
    int last = 0;
    const TEXTRANGE selection = view->Selection();
    if (!selection.IsEmpty()) {
        first = selection.start.line;
        last = selection.end.line;
        // A selection ending at column 0 of a later line leaves that line out.
        if (last > first && selection.end.col == 0)
            --last;
    } else {
        // The paragraph: the lines with text around the cursor's line.
        first = last = selection.start.line;
        // A blank cursor line belongs to no paragraph, so nothing is aligned.
        if (blank(first))
            return false;
        while (first > 0 && !blank(first - 1))
            --first;
        while (last + 1 < buffer.LineCount() && !blank(last + 1))
            ++last;
    }
    const TEXTRANGE range{{first, 0}, {last, buffer.LineLength(last)}};
    const std::string text = buffer.CopyRange(range.start, range.end, kLineEndNone);
    std::vector<std::string> words;
    std::string word;
    // Words are split at spaces, tabs and line ends, so the old spacing and line breaks are
    // dropped and rebuilt.
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    // The view's margins (the settings' until set for the view).
    const CPreferences& prefs = PrefsFor(view);
    const int lhs = view ? LeftMargin(*view) : prefs.LhsMargin();
    const int rhs = view ? RightMargin(*view) : prefs.RhsMargin();
    const std::vector<std::string> lines =
        AlignWords(words, CommandId(), lhs, rhs, TabSizeFor(doc, view), prefs.InsertSpaces());
    if (lines.empty())
        return false;
    // Lines are joined with the document's line end, and none is added after the last, since the
    // range ends at the end of its last line.
    const std::string_view lineEnd = DocumentLineEnd(doc);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(lineEnd);
        out.append(lines[i]);
    }
    if (out == text)
        return false;
    plan.edits.push_back({range.start, range.end, std::move(out)});
    // A selection is replaced by the aligned text, and with no selection the paragraph is
    // rewritten.
    plan.selectResult = !selection.IsEmpty();
    return true;
}

} // namespace korv
