// An action made of the actions executed while it first runs (a macro run, a replace-all):
// undone and redone as one record. Redo replays the children rather than running it again.
#pragma once

#include "document/EditAction.h"

#include <memory>
#include <string>
#include <vector>

namespace korv {

class CompoundAction : public EditAction {
public:
    explicit CompoundAction(std::string description) : m_description(std::move(description)) {}

    // The first time: Run. Afterwards (a redo): each child's Do in order; if one fails, the
    // children already redone are undone again and the answer is false.
    bool Do(CTextDoc& doc) final;
    // The children's Undo in reverse order, with the same all-or-nothing care.
    bool Undo(CTextDoc& doc) override;
    // A compound that collected nothing leaves no record.
    bool CanUndo() const override { return !m_children.empty(); }
    std::string Description() const override { return m_description; }
    bool OpensGroup() const override { return true; }
    void AddChild(std::unique_ptr<EditAction> child) override;

    size_t ChildCount() const { return m_children.size(); }

protected:
    // The compound's own work, run once: what it executes through the document's undo manager
    // becomes its children.
    virtual bool Run(CTextDoc& doc) = 0;

private:
    std::string m_description;
    std::vector<std::unique_ptr<EditAction>> m_children;
    bool m_ran = false;
};

} // namespace korv
