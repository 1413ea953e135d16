/*
 * Shows the headings and titles of every open project as a tree and reports the one chosen as the
 * destination of a move or copy. Each tree item carries a pointer to its ProjectNode. A title that
 * refers to a loaded sub-project shows that project's own tree in its place. Items being moved and
 * anything inside them are disabled. OK stays disabled until an enabled item is current, and
 * Target() returns that item's node.
 */
#include "ui/ProjectTargetDialog.h"

#include "project/ProjectSet.h"
#include "ui/QtText.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korv {
namespace {

// The node pointer is kept as an integer in the item's data under this role; NodeOf reads it back
// and gives nullptr when there is no item.
constexpr int kNodeRole = Qt::UserRole + 1;

ProjectNode* NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<ProjectNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

} // namespace

ProjectTargetDialog::ProjectTargetDialog(const ProjectSet& projects, const std::vector<ProjectNode*>& moving,
                                         bool move, QWidget* parent)
    : QDialog(parent), m_projects(projects), m_moving(moving), m_tree(new QTreeWidget(this)) {
    setWindowTitle(move ? "Move to" : "Copy to");
    m_tree->setHeaderHidden(true);
    m_tree->setObjectName("targetTree");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(move ? "&Move" : "&Copy");
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [buttons](QTreeWidgetItem* item) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(item && (item->flags() & Qt::ItemIsEnabled));
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && (item->flags() & Qt::ItemIsEnabled))
            accept();
    });
    for (const auto& project : m_projects.Projects()) {
        // A project that another one refers to is not shown at the top level.
        if (!project->tree || m_projects.ReferenceTo(project.get()))
            continue; // shown below the project that lists it
        auto* item = new QTreeWidgetItem({Q(project->tree->item.name)});
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(project->tree.get())));
        m_tree->addTopLevelItem(item);
        AddBranch(item, *project->tree, 0);
    }
    m_tree->expandAll();
    resize(360, 420);
}

void ProjectTargetDialog::AddBranch(QTreeWidgetItem* parent, ProjectNode& node, int depth) {
    for (const auto& child : node.Children()) {
        // Only headings and titles are listed, since only they can receive items.
        if (child->item.type != kItemHeading && child->item.type != kItemTitle)
            continue;
        CProjectDoc* sub = m_projects.Referenced(child.get());
        // A reference stops being followed after 64 levels, so projects that refer to each other
        // in a circle still end.
        ProjectNode& shown = sub && sub->tree && depth < 64 ? *sub->tree : *child;
        auto* item = new QTreeWidgetItem({Q(shown.item.name)});
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&shown)));
        // An item is disabled when its node is one of the moving nodes or lies inside one.
        for (const ProjectNode* moving : m_moving)
            if (moving == child.get() || moving->Contains(&shown))
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        parent->addChild(item);
        // Headings and sub-project roots are opened further; a title without a loaded sub-project
        // shows no children.
        if (&shown != child.get() || child->item.type == kItemHeading)
            AddBranch(item, shown, depth + 1);
    }
}

ProjectNode* ProjectTargetDialog::Target() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    // A disabled current item gives nullptr.
    return item && (item->flags() & Qt::ItemIsEnabled) ? NodeOf(item) : nullptr;
}

void ProjectTargetDialog::Choose(const ProjectNode* node) {
    // When the same node appears more than once, the last matching item ends up current.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (NodeOf(*it) == node)
            m_tree->setCurrentItem(*it);
}

} // namespace korv
