// What the main frame keeps for the Tools menu, the output window and the runs behind them
// (MainFrameTools.cpp).
#pragma once

#include "tools/FindInFiles.h"
#include "tools/ToolRunner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace korv {

class OutputWindow;

struct ToolsState {
    QMenu* menu = nullptr;
    QAction* placeholder = nullptr;
    std::vector<QAction*> toolActions;
    OutputWindow* output = nullptr;
    // One runner per tool pane, by pane name; a runner that was stopped to run its tool again
    // finishes draining in `stopping`.
    std::map<std::string, std::unique_ptr<ToolRunner>> runners;
    std::vector<std::unique_ptr<ToolRunner>> stopping;
    std::unique_ptr<FindInFilesRunner> find;

    ~ToolsState();
    // Stops every run and joins its worker (quitting).
    void Shutdown();
};

} // namespace korv
