// Base of the editing commands that change text. The first Do asks the command for its plan (a
// sequence of range replacements worked out from the document and the view at that moment) and
// applies it, keeping the replaced text; a redo applies the same replacements again and an
// undo reverses them, byte for byte, putting the selection back as it was.
#pragma once

#include "document/EditAction.h"
#include "document/LineEnd.h"
#include "document/TextPos.h"

#include <memory>
#include <string>
#include <vector>

namespace korv {

class CTextDoc;
class CTextView;
class DocObserver;

class TextEditAction : public EditAction {
public:
    bool Do(CTextDoc& doc) final;
    bool Undo(CTextDoc& doc) final;
    int CommandId() const override { return m_commandId; }
    // The command's name followed by "()".
    std::string MacroText() const override;
    std::string Description() const override { return m_description; }
    bool MergesWithPrevious() const override { return m_merges; }
    // The same command afresh, for the view it ran in.
    std::unique_ptr<EditAction> RepeatRecord() const override;

    // After the first Do: the selection the action left, and the replacements it made.
    TEXTPOS AnchorAfter() const { return m_anchorAfter; }
    TEXTPOS CursorAfter() const { return m_cursorAfter; }

    // One replacement: the range (on the text as the replacements before it left it) and what
    // takes its place.
    struct Replacement {
        TEXTPOS start;
        TEXTPOS end;
        std::string text;
    };
    struct Plan {
        std::vector<Replacement> edits;
        // Where the selection goes afterwards: by default collapsed after the last inserted
        // text; `selectResult` selects from the first replacement's start to the end of the
        // last one's text (the cursor at the start when `cursorAtStart`); `explicitSelection`
        // takes anchor and cursor as given (positions in the final text).
        bool selectResult = false;
        bool cursorAtStart = false;
        bool explicitSelection = false;
        TEXTPOS anchor;
        TEXTPOS cursor;
    };

protected:
    TextEditAction(int commandId, std::string description, bool merges = false)
        : m_commandId(commandId), m_description(std::move(description)), m_merges(merges) {}

    // Works out the change; false (or no replacement) when the command has nothing to do.
    // `view` is nullptr when the action runs without a view.
    virtual bool MakePlan(CTextDoc& doc, CTextView* view, Plan& plan) = 0;
    // A fresh action with the same parameters.
    virtual std::unique_ptr<TextEditAction> Again() const = 0;

    // The action's view if it still shows the document.
    CTextView* LiveView(CTextDoc& doc) const;

private:
    struct Edit {
        TEXTPOS start;
        std::string oldText;
        std::string newText;
        TEXTPOS newEnd;
        // The terminator of the line the old text ended on: a join keeps the first line's, so
        // putting the old text back must give that line its own again.
        LineEndKind endKind = kLineEndNone;
    };
    bool Apply(CTextDoc& doc, const Replacement& replacement);
    bool Reverse(CTextDoc& doc, const Edit& edit);
    // Inserts the edit's old text at its start and gives its last line its own terminator.
    static bool PutBack(CTextDoc& doc, const Edit& edit);
    bool Redo(CTextDoc& doc);
    void RollBack(CTextDoc& doc, size_t count);

    int m_commandId;
    std::string m_description;
    bool m_merges;
    bool m_planned = false;
    const DocObserver* m_view = nullptr;
    std::vector<Edit> m_edits;
    TEXTPOS m_anchorBefore, m_cursorBefore;
    TEXTPOS m_anchorAfter, m_cursorAfter;
};

} // namespace korv
