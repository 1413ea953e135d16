#include "document/EditAction.h"

namespace korv {

EditAction::~EditAction() = default;

int EditAction::CommandId() const {
    return 0;
}

std::string EditAction::MacroText() const {
    return {};
}

bool EditAction::MergesWithPrevious() const {
    return false;
}

bool EditAction::CanUndo() const {
    return true;
}

std::string EditAction::Description() const {
    return {};
}

std::unique_ptr<EditAction> EditAction::RepeatRecord() const {
    return nullptr;
}

bool EditAction::OpensGroup() const {
    return false;
}

// Only a compound keeps children; anything else lets the child go.
void EditAction::AddChild(std::unique_ptr<EditAction>) {}

} // namespace korv
