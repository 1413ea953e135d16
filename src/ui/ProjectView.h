// The workspace bar with its "Project View" tab: the open projects as one tree (the active
// project's title in bold, sub-projects shown with their own items below their title in the
// project that lists them), several items selectable, a double-click opening an item.
#pragma once

#include <QDockWidget>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;

namespace korv {

class ProjectNode;
class ProjectSet;

class ProjectView : public QDockWidget {
    Q_OBJECT
public:
    explicit ProjectView(ProjectSet& projects, QWidget* parent = nullptr);

    // Draws the tree anew from the open projects, keeping what can be kept of the selection.
    void Rebuild();
    std::vector<ProjectNode*> SelectedNodes() const;
    // The heading or title that added items go under: the selected one, a selected file's
    // parent, or the active project's title.
    ProjectNode* TargetNode() const;
    void Select(const ProjectNode* node);
    QTreeWidget* Tree() const { return m_tree; }
    // The tabs of the workspace bar (the tags add theirs).
    QTabWidget* Tabs() const { return m_tabs; }
    // The tree item that shows a node (tests).
    QTreeWidgetItem* ItemOf(const ProjectNode* node) const;

signals:
    void NodeActivated(ProjectNode* node);
    void ContextMenuWanted(const QPoint& globalPos);

private:
    void AddChildren(QTreeWidgetItem* parent, const ProjectNode& node, int depth);
    QTreeWidgetItem* MakeItem(const ProjectNode& node, bool bold);

    ProjectSet& m_projects;
    QTabWidget* m_tabs;
    QTreeWidget* m_tree;
};

} // namespace korv
