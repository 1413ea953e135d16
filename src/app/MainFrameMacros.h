// What the main frame keeps for macros (MainFrameMacros.cpp): the macro manager, the Macro
// menu's items, the built-ins' host and the documents closed while a macro was running.
#pragma once

#include "macro/MacroAppSide.h"
#include "macro/MacroErrorLog.h"
#include "macro/MacroManager.h"

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace korv {

class CTextDoc;

struct MacroState {
    explicit MacroState(MacroManagerOptions options) : manager(std::move(options)) {}
    MacroManager manager;
    std::unique_ptr<MacroOutputPane> pane;
    std::unique_ptr<MacroAppSide> side;
    std::unique_ptr<MacroBuiltinHost> host;
    QMenu* menu = nullptr;
    QAction* macrosAction = nullptr;
    QAction* recordAction = nullptr;
    QAction* quickRecordAction = nullptr;
    QAction* quickPlayAction = nullptr;
    QAction* listSeparator = nullptr;
    // Closed while a macro ran on them: destroyed when the outermost run has ended.
    std::vector<std::unique_ptr<CTextDoc>> closedDuringRun;
    MacroRunOutcome last; // of the last run started from the frame
};

} // namespace korv
