/*
 * A compound action runs its own work once, then on redo replays the children it collected, and
 * undoes them in reverse order.
 */
#include "document/CompoundAction.h"

namespace korv {

bool CompoundAction::Do(CTextDoc& doc) {
    if (!m_ran) {
        m_ran = true;
        return Run(doc);
    }
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (!m_children[i]->Do(doc)) {
            // Only the children before the one that failed are undone, last first.
            while (i-- > 0)
                m_children[i]->Undo(doc);
            return false;
        }
    }
    return true;
}

bool CompoundAction::Undo(CTextDoc& doc) {
    for (size_t i = m_children.size(); i-- > 0;) {
        if (!m_children[i]->Undo(doc)) {
            // The children after i were already undone, so they are redone in forward order.
            for (size_t j = i + 1; j < m_children.size(); ++j)
                m_children[j]->Do(doc);
            return false;
        }
    }
    return true;
}

void CompoundAction::AddChild(std::unique_ptr<EditAction> child) {
    if (child)
        m_children.push_back(std::move(child));
}

} // namespace korv
