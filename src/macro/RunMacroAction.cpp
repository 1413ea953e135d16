/*
 * Wraps one macro run as a compound editing action titled "Macro 'NAME'", exposing its command id
 * and recording text.
 */
#include "macro/RunMacroAction.h"

#include "platform/Format.h"

namespace korv {

RunMacroAction::RunMacroAction(const std::string& name, int commandId, std::string macroText,
                               std::function<bool()> run)
    : CompoundAction(StrFormat("Macro '%s'", name.c_str())), m_commandId(commandId),
      m_macroText(std::move(macroText)), m_run(std::move(run)) {}

bool RunMacroAction::Run(CTextDoc&) {
    // Once only: a redo replays the children.
    std::function<bool()> run = std::move(m_run);
    // After this, m_run is empty, so any later Run returns false without calling anything.
    m_run = nullptr;
    return run && run();
}

} // namespace korv
