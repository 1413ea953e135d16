// Edits at given positions rather than at the cursor: ReplaceText from a macro, insertion of a
// text at a position, deletion of a range (tools, automation), and moving or copying the
// selection by drag and drop. Each records itself as ReplaceText statements a macro can run.
#pragma once

#include "edit/TextEditAction.h"

namespace korv {

// ReplaceText: an end line of -1 means the end of the document, an end column of -1 the end of
// its line.
class ReplaceTextAction : public TextEditAction {
public:
    ReplaceTextAction(TEXTRANGE range, std::string text);
    std::string MacroText() const override;

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    TEXTRANGE m_range;
    std::string m_text;
};

class InsertTextAction : public TextEditAction {
public:
    InsertTextAction(TEXTPOS pos, std::string text);
    std::string MacroText() const override;

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    TEXTPOS m_pos;
    std::string m_text;
};

class DeleteRangeAction : public TextEditAction {
public:
    explicit DeleteRangeAction(TEXTRANGE range);
    std::string MacroText() const override;

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    TEXTRANGE m_range;
};

// Drag and drop of `text`, found at `source`, to `dest`: moved, or copied with `copy`. The
// dropped text ends up selected. A move onto a place inside the source itself does nothing,
// and so does a drop whose source no longer holds the text.
class DragDropAction : public TextEditAction {
public:
    DragDropAction(TEXTPOS dest, TEXTRANGE source, std::string text, bool copy);
    std::string MacroText() const override;
    // Where the dropped text starts once the source is gone.
    TEXTPOS DropPosition() const { return m_dropAt; }

protected:
    bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) override;
    std::unique_ptr<TextEditAction> Again() const override;

private:
    TEXTPOS m_dest;
    TEXTRANGE m_source;
    std::string m_text;
    bool m_copy;
    TEXTPOS m_dropAt;
};

// The position just after `text` inserted at `at`.
TEXTPOS EndAfterInsert(TEXTPOS at, std::string_view text);

} // namespace korv
