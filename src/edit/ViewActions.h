// Commands that change no text: cursor moves, the insert mode, quoting the next key, cancel,
// the mate, opening the file named at the cursor, copying to the clipboard and the searches.
// They leave no undo record but are recorded in macros and can be repeated.
#pragma once

#include "document/EditAction.h"
#include "document/TextPos.h"
#include "edit/CommandArgs.h"

#include <memory>
#include <string>

namespace korv {

class CTextDoc;
class CTextView;

class ViewAction : public EditAction {
public:
    explicit ViewAction(int commandId) : m_commandId(commandId) {}
    // Runs the command in the target view; false without one (or when the command fails).
    bool Do(CTextDoc& doc) final;
    bool Undo(CTextDoc&) override { return false; }
    bool CanUndo() const override { return false; }
    int CommandId() const override { return m_commandId; }
    // The command's name followed by "()".
    std::string MacroText() const override;
    std::unique_ptr<EditAction> RepeatRecord() const override;

protected:
    virtual bool Run(CTextView& view) = 0;
    virtual std::unique_ptr<ViewAction> Again() const = 0;

private:
    int m_commandId;
};

class CursorAction : public ViewAction {
public:
    explicit CursorAction(int commandId) : ViewAction(commandId) {}

protected:
    bool Run(CTextView& view) override;
    std::unique_ptr<ViewAction> Again() const override { return std::make_unique<CursorAction>(CommandId()); }
};

// ToggleInsertMode, QuoteNextKey, Cancel, FindDlg, ReplaceDlg, FindNext, FindPrev,
// OpenFileAtCursor, GotoMate, GotoMateExtend and ClipboardCopy.
class SimpleViewAction : public ViewAction {
public:
    explicit SimpleViewAction(int commandId) : ViewAction(commandId) {}

protected:
    bool Run(CTextView& view) override;
    std::unique_ptr<ViewAction> Again() const override {
        return std::make_unique<SimpleViewAction>(CommandId());
    }
};

// FindText with its text and option mask; the result (0, 1 or 2) goes to `result` if given.
class FindTextAction : public ViewAction {
public:
    FindTextAction(std::string text, int mask, int* result = nullptr);
    std::string MacroText() const override;

protected:
    bool Run(CTextView& view) override;
    std::unique_ptr<ViewAction> Again() const override;

private:
    std::string m_text;
    int m_mask;
    int* m_result;
};

// The mate of the bracket or word at the cursor: its range, or false.
bool FindMate(const CTextView& view, TEXTRANGE& mate);
// The file name at the cursor (the selection when it is on one line), looked up beside the
// document, then in the current folder; "" when none is found. `name` receives the name.
std::string FileAtCursor(const CTextView& view, std::string* name = nullptr);

} // namespace korv
