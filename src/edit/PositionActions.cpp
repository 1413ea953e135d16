/*
 * Implements the position-based edit actions on top of TextEditAction. Each one's MakePlan turns
 * its stored positions into replacements in the plan. Again rebuilds an equal action for
 * repetition, and MacroText writes it as one or two ReplaceText statements. Ranges are resolved
 * against the buffer at planning time, so stored positions are clamped to what the document holds
 * then.
 */
#include "edit/PositionActions.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/CommandIds.h"
#include "edit/MacroText.h"

namespace korv {

// Each byte other than a line break adds one column. "\r\n" counts as one break, and a lone "\r"
// or "\n" as one each. Example: "ab\r\ncd" inserted at (3,5) ends at (4,2).
TEXTPOS EndAfterInsert(TEXTPOS at, std::string_view text) {
    TEXTPOS end = at;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++end.line;
            end.col = 0;
        } else {
            ++end.col;
        }
    }
    return end;
}

namespace {

// An end of (-1, ...) is the last position, an end column of -1 the end of its line; the rest
// is clamped to the document.
TEXTRANGE Resolve(const LineBuffer& buffer, TEXTRANGE range) {
    if (range.end.line == -1)
        range.end = buffer.LastPosition();
    else if (range.end.col == -1 && range.end.line >= 0)
        range.end.col = buffer.LineLength(range.end.line);
    // A negative start line resets the whole start to the document start, not just its line.
    if (range.start.line < 0)
        range.start = {0, 0};
    if (range.start.col < 0)
        range.start.col = 0;
    if (range.end.col < 0)
        range.end.col = 0;
    buffer.ClampPosition(range.start);
    buffer.ClampPosition(range.end);
    // Normalising last means a reversed range from a macro still comes out with its start before
    // its end.
    range.Normalise();
    return range;
}

} // namespace

// ---- ReplaceText ------------------------------------------------------------------------------

ReplaceTextAction::ReplaceTextAction(TEXTRANGE range, std::string text)
    : TextEditAction(kCmdReplaceText, "Replace"), m_range(range), m_text(std::move(text)) {}

// The stored range is written, not a resolved one, so -1 ends survive in the recording and are
// resolved on replay. ReplaceTextMacro would turn -1 into 0 and reorder the range.
std::string ReplaceTextAction::MacroText() const {
    // An end of -1 stays -1: "to the end".
    const auto end = [](int value) { return value == -1 ? -1 : value + 1; };
    return "ReplaceText (" + std::to_string(m_range.start.line + 1) + ", " +
           std::to_string(m_range.start.col + 1) + ", " + std::to_string(end(m_range.end.line)) + ", " +
           std::to_string(end(m_range.end.col)) + ", " + MacroString(m_text) + ")";
}

std::unique_ptr<TextEditAction> ReplaceTextAction::Again() const {
    return std::make_unique<ReplaceTextAction>(m_range, m_text);
}

// This always answers true, even for an empty range with empty text. Apply then finds the old and
// new text equal and records nothing, so Do fails.
bool ReplaceTextAction::MakePlan(CTextDoc& doc, CTextView*, Plan& plan) {
    const TEXTRANGE range = Resolve(doc.Buffer(), m_range);
    plan.edits.push_back({range.start, range.end, m_text});
    return true;
}

// ---- Insertion and deletion -------------------------------------------------------------------

InsertTextAction::InsertTextAction(TEXTPOS pos, std::string text)
    : TextEditAction(kCmdReplaceText, "Insert"), m_pos(pos), m_text(std::move(text)) {}

std::string InsertTextAction::MacroText() const {
    return ReplaceTextMacro({m_pos, m_pos}, m_text);
}

std::unique_ptr<TextEditAction> InsertTextAction::Again() const {
    return std::make_unique<InsertTextAction>(m_pos, m_text);
}

bool InsertTextAction::MakePlan(CTextDoc& doc, CTextView*, Plan& plan) {
    TEXTPOS pos = m_pos;
    doc.Buffer().ClampPosition(pos);
    plan.edits.push_back({pos, pos, m_text});
    // An empty insertion is refused while planning, so Do fails for it.
    return !m_text.empty();
}

DeleteRangeAction::DeleteRangeAction(TEXTRANGE range)
    : TextEditAction(kCmdReplaceText, "Delete"), m_range(range) {}

std::string DeleteRangeAction::MacroText() const {
    return ReplaceTextMacro(m_range, "");
}

std::unique_ptr<TextEditAction> DeleteRangeAction::Again() const {
    return std::make_unique<DeleteRangeAction>(m_range);
}

bool DeleteRangeAction::MakePlan(CTextDoc& doc, CTextView*, Plan& plan) {
    const TEXTRANGE range = Resolve(doc.Buffer(), m_range);
    // A range that clamps to empty, such as one lying wholly past the end of the document, plans
    // nothing.
    if (range.IsEmpty())
        return false;
    plan.edits.push_back({range.start, range.end, {}});
    return true;
}

// ---- Drag and drop ----------------------------------------------------------------------------

DragDropAction::DragDropAction(TEXTPOS dest, TEXTRANGE source, std::string text, bool copy)
    : TextEditAction(kCmdReplaceText, "Drag and drop"), m_dest(dest), m_source(source.Normalised()),
      m_text(std::move(text)), m_copy(copy), m_dropAt(dest) {
    // The source goes first; a drop point after it moves up by what was removed.
    if (!m_copy && m_dest > m_source.end) {
        if (m_dest.line == m_source.end.line)
            m_dropAt = {m_source.start.line, m_source.start.col + (m_dest.col - m_source.end.col)};
        else
            m_dropAt = {m_dest.line - (m_source.end.line - m_source.start.line), m_dest.col};
    }
}

std::unique_ptr<TextEditAction> DragDropAction::Again() const {
    return std::make_unique<DragDropAction>(m_dest, m_source, m_text, m_copy);
}

bool DragDropAction::MakePlan(CTextDoc& doc, CTextView*, Plan& plan) {
    const LineBuffer& buffer = doc.Buffer();
    // The destination column is checked against 0 and the line's length as well as by
    // IsValidPosition.
    if (m_text.empty() || !buffer.IsValidPosition(m_dest.line, m_dest.col) || m_dest.col < 0 ||
        m_dest.col > buffer.LineLength(m_dest.line))
        return false;
    if (m_copy) {
        plan.edits.push_back({m_dest, m_dest, m_text});
    } else {
        // A drop inside the source, ends included, would move the text into itself.
        if (m_dest >= m_source.start && m_dest <= m_source.end)
            return false;
        TEXTRANGE source = m_source;
        buffer.ClampPosition(source.start);
        buffer.ClampPosition(source.end);
        // The source must still sit where it was and hold exactly the dragged text, compared with
        // each line's own terminator. Otherwise nothing is moved.
        if (source != m_source || buffer.CopyRange(source.start, source.end, kLineEndNone) != m_text)
            return false;
        // The deletion comes first, and the insertion uses m_dropAt, already shifted for the
        // removed text, because Do applies the replacements in list order.
        plan.edits.push_back({m_source.start, m_source.end, {}});
        plan.edits.push_back({m_dropAt, m_dropAt, m_text});
    }
    // The dropped text becomes the selection for copies and moves alike, with the anchor at its
    // start and the cursor after it.
    plan.explicitSelection = true;
    plan.anchor = m_dropAt;
    plan.cursor = EndAfterInsert(m_dropAt, m_text);
    return true;
}

std::string DragDropAction::MacroText() const {
    if (m_copy)
        return ReplaceTextMacro({m_dropAt, m_dropAt}, m_text);
    // A move records as two statements, the deletion and then the insertion at the shifted
    // position, in the same order as the plan.
    return ReplaceTextMacro(m_source, "") + "\n" + ReplaceTextMacro({m_dropAt, m_dropAt}, m_text);
}

} // namespace korv
