// "Copy to" and "Move to" of the Project menu: the headings and titles of every open project as a
// tree, one of which is chosen as the place the selected items go. The items being moved (and
// what lies below them) cannot be chosen.
#pragma once

#include <QDialog>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace korv {

class ProjectNode;
class ProjectSet;

class ProjectTargetDialog : public QDialog {
    Q_OBJECT
public:
    ProjectTargetDialog(const ProjectSet& projects, const std::vector<ProjectNode*>& moving, bool move,
                        QWidget* parent = nullptr);
    // The heading or title chosen (after Accepted).
    ProjectNode* Target() const;
    QTreeWidget* Tree() const { return m_tree; }
    void Choose(const ProjectNode* node);

private:
    void AddBranch(QTreeWidgetItem* parent, ProjectNode& node, int depth);

    const ProjectSet& m_projects;
    std::vector<ProjectNode*> m_moving;
    QTreeWidget* m_tree;
};

} // namespace korv
