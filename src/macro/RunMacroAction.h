// Running a macro as an editing action: what the macro changes is undone as one step ("Macro
// 'NAME'"), and a recording in progress records the run as one statement, not what it did.
#pragma once

#include "document/CompoundAction.h"

#include <functional>
#include <string>

namespace korv {

class RunMacroAction : public CompoundAction {
public:
    // `macroText` is what a recording gets ("" records nothing); `run` runs the macro and
    // answers whether it ran.
    RunMacroAction(const std::string& name, int commandId, std::string macroText, std::function<bool()> run);
    int CommandId() const override { return m_commandId; }
    std::string MacroText() const override { return m_macroText; }

protected:
    bool Run(CTextDoc& doc) override;

private:
    int m_commandId;
    std::string m_macroText;
    std::function<bool()> m_run;
};

} // namespace korv
