/*
 * Carries out an edit action on a document and keeps what it needs to undo and redo it. Do asks
 * the subclass's MakePlan for replacements, applies them in order through Apply, and sets the
 * selection. Apply records each change as an Edit holding the old and new text. Undo reverses the
 * Edits from last to first, and Redo replays them from first to last. A step that fails reverses
 * what that call had already changed, as far as the reversing calls succeed. The view is used only
 * after checking that the document still lists it as an observer.
 */
#include "edit/TextEditAction.h"

#include "document/CTextDoc.h"
#include "document/LineBuffer.h"
#include "document/LineEnd.h"
#include "edit/CommandRegistry.h"
#include "view/CTextView.h"

#include <algorithm>
#include <cstdint>

namespace korv {

std::string TextEditAction::MacroText() const {
    // The default statement is the command's registered name with empty parentheses. The position
    // actions override it to add their arguments.
    return Commands().NameFromId(m_commandId) + "()";
}

std::unique_ptr<EditAction> TextEditAction::RepeatRecord() const {
    // When Again answers null, so does this.
    std::unique_ptr<TextEditAction> again = Again();
    if (again)
        again->SetTargetView(TargetView());
    return again;
}

CTextView* TextEditAction::LiveView(CTextDoc& doc) const {
    // Only a view that the document still lists as an observer is used, since the stored pointer
    // may outlive the view.
    if (!m_view || !doc.HasObserver(m_view))
        return nullptr;
    return dynamic_cast<CTextView*>(const_cast<DocObserver*>(m_view));
}

bool TextEditAction::Apply(CTextDoc& doc, const Replacement& replacement) {
    const LineBuffer& buffer = doc.Buffer();
    TEXTRANGE range{replacement.start, replacement.end};
    buffer.ClampPosition(range.start);
    buffer.ClampPosition(range.end);
    range.Normalise();
    Edit edit;
    edit.start = range.start;
    // Each line's own terminator, so that an undo puts back exactly what was there.
    edit.oldText = buffer.CopyRange(range.start, range.end, kLineEndNone);
    // Replacing text with identical text records no Edit but counts as success. If no Edit is
    // recorded at all, Do reports failure.
    if (edit.oldText == replacement.text)
        return true;
    // The terminator kind of the range's last line is saved here. PutBack sets it again on the
    // line where the restored text ends.
    edit.endKind = buffer.LineEndKind(range.end.line);
    if (!range.IsEmpty() && !doc.DeleteText(range.start, range.end))
        return false;
    edit.newEnd = range.start;
    if (!replacement.text.empty()) {
        edit.newEnd = doc.InsertText(range.start, replacement.text);
        // An InsertText that answers its own start position is taken as a failed insertion.
        if (edit.newEnd == range.start) {
            // Put back what was deleted; the insert changed nothing.
            PutBack(doc, edit);
            return false;
        }
    }
    edit.newText = replacement.text;
    m_edits.push_back(std::move(edit));
    return true;
}

bool TextEditAction::PutBack(CTextDoc& doc, const Edit& edit) {
    TEXTPOS end = edit.start;
    if (!edit.oldText.empty()) {
        end = doc.InsertText(edit.start, edit.oldText);
        if (end == edit.start)
            return false;
    }
    // Reinserting the old text can leave a different terminator on its last line, so the saved
    // kind is set back explicitly.
    if (doc.Buffer().LineEndKind(end.line) != edit.endKind)
        doc.Buffer().SetLineEndKind(end.line, edit.endKind);
    return true;
}

bool TextEditAction::Reverse(CTextDoc& doc, const Edit& edit) {
    // This deletes the new text and then puts the old text back. If putting it back fails, the new
    // text is inserted again, leaving the document as it was before the call.
    if (!edit.newText.empty() && !doc.DeleteText(edit.start, edit.newEnd))
        return false;
    if (!PutBack(doc, edit)) {
        if (!edit.newText.empty())
            doc.InsertText(edit.start, edit.newText);
        return false;
    }
    return true;
}

void TextEditAction::RollBack(CTextDoc& doc, size_t count) {
    // Edits are reversed from the newest down to index `count`, the opposite of the order they
    // were applied in.
    while (m_edits.size() > count) {
        Reverse(doc, m_edits.back());
        m_edits.pop_back();
    }
}

bool TextEditAction::Do(CTextDoc& doc) {
    // Once the action has been planned, running it again replays the recorded Edits rather than
    // planning anew.
    if (m_planned)
        return Redo(doc);
    CTextView* view = TargetView();
    // A target view of another document is dropped, so neither its selection nor m_view is used.
    if (view && &view->Document() != &doc)
        view = nullptr;
    m_view = view;
    if (view) {
        m_anchorBefore = view->Anchor();
        m_cursorBefore = view->Cursor();
    }
    Plan plan;
    if (!MakePlan(doc, view, plan) || plan.edits.empty())
        return false;
    // firstStart starts at the largest position so that std::min keeps the earliest start. lastEnd
    // is the new end of the last Edit applied, not the largest end.
    TEXTPOS firstStart{INT32_MAX, INT32_MAX};
    TEXTPOS lastEnd;
    for (const Replacement& replacement : plan.edits) {
        const size_t before = m_edits.size();
        // A failed replacement reverses every Edit made so far, leaving the document as it was.
        if (!Apply(doc, replacement)) {
            RollBack(doc, 0);
            return false;
        }
        if (m_edits.size() > before) {
            firstStart = std::min(firstStart, m_edits.back().start);
            lastEnd = m_edits.back().newEnd;
        }
    }
    // Every replacement may have matched its old text; then nothing changed, and the action
    // reports failure.
    if (m_edits.empty())
        return false;
    m_planned = true;
    if (plan.explicitSelection) {
        m_anchorAfter = plan.anchor;
        m_cursorAfter = plan.cursor;
    } else if (plan.selectResult) {
        // Example: Edits starting at (1,0) and last ending at (3,5) select (1,0)-(3,5) with the
        // cursor at (3,5), or with the cursor at (1,0) when cursorAtStart is set.
        m_anchorAfter = plan.cursorAtStart ? lastEnd : firstStart;
        m_cursorAfter = plan.cursorAtStart ? firstStart : lastEnd;
    } else {
        m_anchorAfter = m_cursorAfter = lastEnd;
    }
    // These are clamped because a plan's explicit positions need not lie within the edited
    // document.
    doc.Buffer().ClampPosition(m_anchorAfter);
    doc.Buffer().ClampPosition(m_cursorAfter);
    if (view)
        view->SetSelection(m_anchorAfter, m_cursorAfter);
    return true;
}

bool TextEditAction::Redo(CTextDoc& doc) {
    for (size_t i = 0; i < m_edits.size(); ++i) {
        Edit& edit = m_edits[i];
        // The old text is found again by its length in bytes with each line's own terminator.
        const TEXTPOS oldEnd =
            doc.Buffer().OffsetPosition(edit.start, static_cast<int64_t>(edit.oldText.size()), kLineEndNone);
        if (!edit.oldText.empty() && !doc.DeleteText(edit.start, oldEnd)) {
            // The Edits before i were reapplied in this call, so they are reversed newest first.
            for (size_t j = i; j-- > 0;)
                Reverse(doc, m_edits[j]);
            return false;
        }
        if (!edit.newText.empty()) {
            const TEXTPOS end = doc.InsertText(edit.start, edit.newText);
            if (end == edit.start) {
                // PutBack restores the old text deleted just above, before the earlier Edits are
                // reversed.
                PutBack(doc, edit);
                for (size_t j = i; j-- > 0;)
                    Reverse(doc, m_edits[j]);
                return false;
            }
            edit.newEnd = end;
        }
    }
    // The selection is restored only through a view that still observes the document.
    if (CTextView* view = LiveView(doc))
        view->SetSelection(m_anchorAfter, m_cursorAfter);
    return true;
}

bool TextEditAction::Undo(CTextDoc& doc) {
    // Reversing newest first means each Edit's positions refer to the text as it stood when that
    // Edit was applied.
    for (size_t i = m_edits.size(); i-- > 0;) {
        if (!Reverse(doc, m_edits[i])) {
            // Redo what was already undone, so the text stays as the action left it.
            for (size_t j = i + 1; j < m_edits.size(); ++j) {
                const Edit& edit = m_edits[j];
                const TEXTPOS oldEnd = doc.Buffer().OffsetPosition(
                    edit.start, static_cast<int64_t>(edit.oldText.size()), kLineEndNone);
                // The Edits after i were already reversed. Deleting the old text and inserting the
                // new reapplies them in forward order.
                if (!edit.oldText.empty())
                    doc.DeleteText(edit.start, oldEnd);
                if (!edit.newText.empty())
                    doc.InsertText(edit.start, edit.newText);
            }
            return false;
        }
    }
    if (CTextView* view = LiveView(doc))
        view->SetSelection(m_anchorBefore, m_cursorBefore);
    return true;
}

} // namespace korv
