// What the main frame keeps for projects (MainFrameProject.cpp): the open projects, the Project
// View, the Project menu with the project's commands and configurations, the Project toolbar's
// project and configuration selectors, the runner of the project command that is running, and
// the windows' Alt numbers (the workspace, the Window menu and the Alt+number keys).
#pragma once

#include "project/ProjectSet.h"
#include "project/WorkspaceMgr.h"
#include "tools/ToolRunner.h"

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace korv {

class ConfigCombo;
class ProjectCombo;
class ProjectView;
class RecentFileList;

struct ProjectState {
    ProjectSet projects;
    WorkspaceMgr windows;
    ProjectView* view = nullptr;
    ProjectCombo* projectCombo = nullptr;
    ConfigCombo* configCombo = nullptr;
    QMenu* menu = nullptr;
    QMenu* configurations = nullptr;
    QMenu* recent = nullptr;
    QAction* placeholder = nullptr;
    std::vector<QAction*> commandActions;
    RecentFileList* recentProjects = nullptr;
    std::unique_ptr<ToolRunner> runner;
    int running = -1; // the index of the project command that runs
    CProjectDoc* runningProject = nullptr;

    ~ProjectState();
};

} // namespace korv
