// Base of every undoable editing action: the undo manager runs it, keeps it for undo and redo,
// and asks it how it shows in the undo lists and whether it merges with the record below.
#pragma once

#include <memory>
#include <string>

namespace korv {

class CTextDoc;
class CTextView;

class EditAction {
public:
    virtual ~EditAction();
    // Performs the action on the document (again, for a redo); answers success.
    virtual bool Do(CTextDoc& doc) = 0;
    // Reverses what Do did; answers success.
    virtual bool Undo(CTextDoc& doc) = 0;
    // The command identifier the action was made for (0: none), and its text in a recorded
    // macro: a statement of the macro language, lines and columns counted from 1. Several
    // statements are separated by "\n". Empty: the action records nothing.
    virtual int CommandId() const;
    virtual std::string MacroText() const;

    // Whether an undo of this record continues with the record below it when both have the
    // same description (typed characters undo as one step).
    virtual bool MergesWithPrevious() const;
    // Whether the action leaves an undo record at all (a cursor move does not). An action that
    // can be undone changes text, so a read-only document refuses it.
    virtual bool CanUndo() const;
    // The text shown for the record in the undo and redo lists ("Typing").
    virtual std::string Description() const;
    // A fresh action that repeats this one, which the manager keeps as its last action after
    // each successful Do; none by default.
    virtual std::unique_ptr<EditAction> RepeatRecord() const;
    // (An operation of the editing commands comes here.)

    // A compound collects the actions executed while its Do runs, as children.
    virtual bool OpensGroup() const;
    virtual void AddChild(std::unique_ptr<EditAction> child);

    CTextView* TargetView() const { return m_targetView; }
    void SetTargetView(CTextView* view) { m_targetView = view; }

private:
    CTextView* m_targetView = nullptr;
};

} // namespace korv
