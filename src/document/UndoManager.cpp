#include "document/UndoManager.h"

#include "document/ActionRecorder.h"
#include "document/CTextDoc.h"
#include "platform/Assert.h"
#include "platform/Sound.h"

#include <algorithm>
#include <exception>

namespace korv {

UndoManager::~UndoManager() {
    // Records are destroyed newest first, the way they were stacked.
    while (!m_redo.empty())
        m_redo.pop_back();
    while (!m_undo.empty())
        m_undo.pop_back();
}

// Asks on the way out of every operation that may change the lists, whatever return it takes.
class UndoManager::NextStepsWatch {
public:
    explicit NextStepsWatch(UndoManager& manager) : m_manager(manager) {}
    ~NextStepsWatch() {
        if (std::uncaught_exceptions() == 0)
            m_manager.TellIfNextStepsChanged();
    }
    NextStepsWatch(const NextStepsWatch&) = delete;
    NextStepsWatch& operator=(const NextStepsWatch&) = delete;

private:
    UndoManager& m_manager;
};

void UndoManager::TellIfNextStepsChanged() {
    const EditAction* undoTop = m_undo.empty() ? nullptr : m_undo.back().get();
    const EditAction* redoTop = m_redo.empty() ? nullptr : m_redo.back().get();
    // The same records on top (a cursor move, an edit that kept nothing): nothing to ask. A record
    // on top is never freed and replaced at its address without passing through here.
    if (undoTop == m_toldUndoTop && redoTop == m_toldRedoTop)
        return;
    m_toldUndoTop = undoTop;
    m_toldRedoTop = redoTop;
    // "" for an empty list, which no record's description is.
    std::string undo = undoTop ? "@" + undoTop->Description() : std::string();
    std::string redo = redoTop ? "@" + redoTop->Description() : std::string();
    if (undo == m_toldUndo && redo == m_toldRedo)
        return;
    m_toldUndo = std::move(undo);
    m_toldRedo = std::move(redo);
    m_doc.UpdateAllViews(kHintUndoLists);
}

bool UndoManager::Execute(std::unique_ptr<EditAction> action, bool record) {
    if (!action)
        return false;
    const NextStepsWatch watch(*this);
    if (m_doc.IsReadOnly() && action->CanUndo()) {
        PlaySound(SoundId::Refusal);
        m_doc.EditRefused();
        return false;
    }
    // The actions a compound runs are part of it: only the compound itself is recorded (a
    // replayed macro would otherwise repeat them).
    if (m_recorder && m_recorder->IsRecording() && !m_openGroup)
        m_recorder->RecordAction(*action);

    EditAction* const running = action.get();
    const bool opensGroup = !m_openGroup && record && action->OpensGroup() && m_capacity > 0;
    if (opensGroup) {
        Trim(m_undo, static_cast<size_t>(m_capacity - 1));
        m_undo.push_back(std::move(action));
        m_openGroup = running;
    }

    m_doc.BeginChange();
    const bool done = running->Do(m_doc);
    m_doc.EndChange(kHintTextChanged, running->TargetView());

    if (opensGroup) {
        m_openGroup = nullptr;
        auto it =
            std::find_if(m_undo.rbegin(), m_undo.rend(),
                         [running](const std::unique_ptr<EditAction>& a) { return a.get() == running; });
        if (it != m_undo.rend()) {
            if (running->CanUndo())
                m_redo.clear();
            else
                m_undo.erase(std::next(it).base()); // collected nothing worth a record
        }
        return done;
    }
    if (!done)
        return false;
    m_lastAction = running->RepeatRecord();
    if (record && running->CanUndo()) {
        if (m_openGroup) {
            m_openGroup->AddChild(std::move(action));
        } else if (m_capacity > 0) {
            Trim(m_undo, static_cast<size_t>(m_capacity - 1));
            m_undo.push_back(std::move(action));
            // The redo records were made for the text before this edit.
            m_redo.clear();
            KORV_ASSERT(m_undo.size() <= static_cast<size_t>(m_capacity));
        }
    }
    return true;
}

bool UndoManager::Undo() {
    return Step(true);
}

bool UndoManager::Redo() {
    return Step(false);
}

// An undo takes the top record and goes on while the record just undone merges with the next
// and both share a description. A redo mirrors it: it goes on while the next record is one
// that merged with the record below it, so a step redoes exactly what one undo undid.
bool UndoManager::Step(bool undo) {
    const NextStepsWatch watch(*this);
    List& from = undo ? m_undo : m_redo;
    List& to = undo ? m_redo : m_undo;
    // A compound still collecting sits on the undo list; stepping through it would tear it.
    if (from.empty() || m_openGroup || m_doc.IsReadOnly()) {
        PlaySound(SoundId::Refusal);
        if (!from.empty() && m_doc.IsReadOnly())
            m_doc.EditRefused();
        return false;
    }
    if (undo)
        m_doc.UpdateAllViews(kHintBeforeUndo);
    bool any = false;
    size_t moved = 0;
    while (!from.empty()) {
        EditAction* const top = from.back().get();
        if (!top->CanUndo())
            break;
        m_doc.BeginChange();
        const bool done = undo ? top->Undo(m_doc) : top->Do(m_doc);
        m_doc.EndChange(undo ? kHintUndoRestored : kHintTextChanged, top->TargetView());
        if (!done)
            break;
        to.push_back(std::move(from.back()));
        from.pop_back();
        any = true;
        ++moved;
        if (from.empty())
            break;
        const EditAction* const next = from.back().get();
        const bool merges = undo ? top->MergesWithPrevious() : next->MergesWithPrevious();
        if (!merges || next->Description() != top->Description())
            break;
    }
    if (!any)
        PlaySound(SoundId::Refusal);
    if constexpr (kAssertsOn)
        CheckStep(moved, undo);
    return any;
}

size_t UndoManager::RunLength(const List& list, bool undo) const {
    size_t length = 0;
    for (auto it = list.rbegin(); it != list.rend() && (*it)->CanUndo(); ++it) {
        ++length;
        const auto next = std::next(it);
        if (next == list.rend())
            break;
        const bool merges = undo ? (*it)->MergesWithPrevious() : (*next)->MergesWithPrevious();
        if (!merges || (*next)->Description() != (*it)->Description())
            break;
    }
    return length;
}

// The records a step moved must be exactly what the opposite step takes back: the undo and
// redo rules of merging mirror each other. Only where a step stopped at a failing record may a
// run join the one beside it.
void UndoManager::CheckStep(size_t moved, bool undo) {
    const List& from = undo ? m_undo : m_redo;
    const List& to = undo ? m_redo : m_undo;
    if (moved == 0)
        return;
    const size_t back = RunLength(to, !undo);
    const EditAction* const first = to[to.size() - moved].get();
    const EditAction* const below = to.size() > moved ? to[to.size() - moved - 1].get() : nullptr;
    const bool stoppedHere = (first == m_stoppedAbove && below == m_stoppedBelow) ||
                             (first == m_stoppedBelow && below == m_stoppedAbove);
    KORV_ASSERT(back == moved || (back > moved && stoppedHere));
    m_stoppedAbove = m_stoppedBelow = nullptr;
    if (from.empty())
        return;
    const EditAction* const top = to.back().get();
    const EditAction* const next = from.back().get();
    const bool merges = undo ? top->MergesWithPrevious() : next->MergesWithPrevious();
    if (merges && next->Description() == top->Description()) {
        m_stoppedAbove = top;
        m_stoppedBelow = next;
    }
}

void UndoManager::CheckInvariants() const {
    if (m_openGroup)
        return;
    KORV_ASSERT(m_undo.size() <= static_cast<size_t>(std::max(m_capacity, 1)));
    for (const List* list : {&m_undo, &m_redo}) {
        for (const auto& record : *list)
            KORV_ASSERT(record && record->CanUndo());
    }
}

std::vector<std::string> UndoManager::Descriptions(const List& list, int max, bool undo) const {
    std::vector<std::string> out;
    auto it = list.rbegin();
    while (it != list.rend() && static_cast<int>(out.size()) < max) {
        std::string description = (*it)->Description();
        for (auto next = std::next(it); next != list.rend(); it = next++) {
            const bool merges = undo ? (*it)->MergesWithPrevious() : (*next)->MergesWithPrevious();
            if (!merges || (*next)->Description() != description)
                break;
        }
        out.push_back(std::move(description));
        ++it;
    }
    return out;
}

std::vector<std::string> UndoManager::UndoDescriptions(int max) const {
    return Descriptions(m_undo, max, true);
}

std::vector<std::string> UndoManager::RedoDescriptions(int max) const {
    return Descriptions(m_redo, max, false);
}

void UndoManager::Trim(List& list, size_t keep) {
    while (list.size() > keep && list.front().get() != m_openGroup)
        list.pop_front();
}

void UndoManager::SetCapacity(int capacity) {
    const NextStepsWatch watch(*this);
    m_capacity = std::max(capacity, 0);
    Trim(m_undo, static_cast<size_t>(m_capacity));
    Trim(m_redo, static_cast<size_t>(m_capacity));
}

void UndoManager::Clear() {
    const NextStepsWatch watch(*this);
    m_redo.clear();
    if (!m_openGroup) {
        m_undo.clear();
        return;
    }
    std::erase_if(m_undo, [this](const std::unique_ptr<EditAction>& a) { return a.get() != m_openGroup; });
}

} // namespace korv
