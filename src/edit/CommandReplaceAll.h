// The ReplaceAll command as an action: runs find and replace's replace-all (whose replacements
// become its children, undone as one step) and records itself as the macro statement that
// repeats it.
#pragma once

#include "document/CompoundAction.h"
#include "document/TextPos.h"
#include "search/ReplaceAll.h"

#include <string>

namespace korv {

class ReplaceAllAction : public CompoundAction {
public:
    // `range` as the macro gives it (an end of -1: to the end). The count of replacements goes
    // to `result` if given, and the whole outcome to `outcome`.
    ReplaceAllAction(std::string pattern, std::string replacement, TEXTRANGE range, int mask,
                     int* result = nullptr, ReplaceAllResult* outcome = nullptr);
    int CommandId() const override;
    // Restricted to the selection (mask 0x80) it declares a range from GetSelection() with a name
    // of its own (tr1, tr2, ... through the program's run).
    std::string MacroText() const override;
    std::unique_ptr<EditAction> RepeatRecord() const override;

protected:
    bool Run(CTextDoc& doc) override;

private:
    std::string m_pattern;
    std::string m_replacement;
    TEXTRANGE m_range;
    int m_mask;
    int* m_result;
    ReplaceAllResult* m_outcome;
    mutable std::string m_macroText;
};

} // namespace korv
