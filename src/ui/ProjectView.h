// The workspace bar with its "Project View" tab: the open projects as one tree (the active
// project's title in bold, sub-projects shown with their own items below their title in the
// project that lists them), several items selectable, a double-click opening an item, and the
// selected items dragged onto a heading or title (moved; copied with Ctrl held).
#pragma once

#include "project/ProjectItem.h"

#include <QByteArray>
#include <QDockWidget>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;

namespace korv {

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

    // The heading or title a drop on `item` puts items under (a file's parent); nullptr for none.
    ProjectNode* DropTargetOf(QTreeWidgetItem* item) const;
    // The same for files dropped from a file manager; below the items, the active project's title.
    ProjectNode* FileDropTargetOf(QTreeWidgetItem* item) const;
    // The format that marks a drag of this program's project items, and its value.
    static const char* const kItemsFormat;
    static QByteArray ItemsFormatValue();

signals:
    void NodeActivated(ProjectNode* node);
    // The selection was dropped on `target`; the tree is drawn anew by whoever handles it.
    void ItemsDropped(std::vector<ProjectNode*> nodes, ProjectNode* target, bool copy);
    // Files from a file manager were dropped on `target`, to be added to its project.
    void FilesDropped(std::vector<std::string> files, ProjectNode* target);
    void ContextMenuWanted(const QPoint& globalPos);

private:
    void AddChildren(QTreeWidgetItem* parent, const ProjectNode& node, int depth);
    QTreeWidgetItem* MakeItem(const ProjectNode& node, bool bold);

    ProjectSet& m_projects;
    QTabWidget* m_tabs;
    QTreeWidget* m_tree;
};

} // namespace korv
