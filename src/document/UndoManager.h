// A document's undo manager: runs editing actions, keeps the undoable ones on an undo list of
// bounded length, and undoes and redoes them, typed characters merging into one step.
#pragma once

#include "document/EditAction.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace korv {

class ActionRecorder;
class CTextDoc;

class UndoManager {
public:
    static constexpr int kDefaultCapacity = 300;

    explicit UndoManager(CTextDoc& doc) : m_doc(doc) {}
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Runs the action and, when `record` is set and it can be undone, keeps it for undo (or
    // adds it to the compound that is running). Answers the action's success. Refuses, with
    // the refusal sound, an action that would change a read-only document.
    bool Execute(std::unique_ptr<EditAction> action, bool record = true);
    // Undoes the top record and the records below it that merge with it (same description).
    // Answers whether anything was undone; plays the refusal sound when nothing was.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The descriptions of the next steps, most recent first, one entry per step (a run of
    // merging records shows once), at most `max` of them: the toolbar's drop-down lists.
    std::vector<std::string> UndoDescriptions(int max) const;
    std::vector<std::string> RedoDescriptions(int max) const;

    // The most records kept; the oldest go first. 0 keeps none.
    void SetCapacity(int capacity);
    int Capacity() const { return m_capacity; }
    size_t UndoCount() const { return m_undo.size(); }
    size_t RedoCount() const { return m_redo.size(); }
    // Empties both lists (a compound still running keeps its record).
    void Clear();

    // Where executed actions go while a macro is recorded; none by default.
    void SetRecorder(ActionRecorder* recorder) { m_recorder = recorder; }
    // What the last successful action left to be repeated, or nullptr.
    const EditAction* LastAction() const { return m_lastAction.get(); }
    bool IsGroupOpen() const { return m_openGroup != nullptr; }

    // Checks both lists: within the capacity, and each undo step the mirror of the redo step
    // that would follow it; a break aborts when assertions are on. For tests and fuzz targets.
    void CheckInvariants() const;

private:
    using List = std::deque<std::unique_ptr<EditAction>>;
    // What Undo and Redo would do next, as the Undo and Redo buttons show it: the views hear
    // (kHintUndoLists) when an operation changed it, so that the buttons follow every edit and
    // not only the first that marks the document modified. Typing adds a record a character, all
    // with one description, so a run of typing tells them once.
    class NextStepsWatch;
    void TellIfNextStepsChanged();
    bool Step(bool undo);
    void Trim(List& list, size_t keep);
    std::vector<std::string> Descriptions(const List& list, int max, bool undo) const;
    // How many records one step would take from the back of the list if none failed.
    size_t RunLength(const List& list, bool undo) const;
    void CheckStep(size_t moved, bool undo);

    CTextDoc& m_doc;
    int m_capacity = kDefaultCapacity;
    List m_undo; // most recent at the back
    List m_redo;
    EditAction* m_openGroup = nullptr;
    std::unique_ptr<EditAction> m_lastAction;
    ActionRecorder* m_recorder = nullptr;
    // The two records a step stopped between because the next one failed while the run went
    // on: the one place where a run may join the one beside it (only compared, never used).
    const EditAction* m_stoppedAbove = nullptr;
    const EditAction* m_stoppedBelow = nullptr;
    // What the views last heard of the next steps (TellIfNextStepsChanged); the records are only
    // compared, never used.
    const EditAction* m_toldUndoTop = nullptr;
    const EditAction* m_toldRedoTop = nullptr;
    std::string m_toldUndo;
    std::string m_toldRedo;
};

} // namespace korv
