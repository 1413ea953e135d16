/*
 * The Workspace dock: a tree of every open project, rebuilt from the ProjectSet by Rebuild. Each
 * item carries a pointer to its ProjectNode, and the selection is restored by node after each
 * rebuild. ProjectTreeWidget recognises its own drags by a MIME format whose value is this
 * process's id. It passes drops to callbacks that ProjectView sets; those callbacks map the item
 * under the pointer to a heading or title and emit signals, so the view itself never moves rows.
 * Expanding or collapsing an item is written back to its node and marks the owning project
 * modified.
 */
#include "ui/ProjectView.h"

#include "project/ProjectSet.h"
#include "ui/QtText.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <set>

namespace korv {
namespace {

// The node pointer is kept as an integer in the item's data under this role; NodeOf reads it back
// and gives nullptr for a null item.
constexpr int kNodeRole = Qt::UserRole + 1;

ProjectNode* NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<ProjectNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

// The local files a drag from a file manager carries; folders are left out.
std::vector<std::string> DraggedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    // Only existing local files are kept; folders and non-local URLs are dropped.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

// The tree with drag and drop of the project's own items, and of files from a file manager:
// the view never moves its rows itself; the drop is handed on and the projects decide.
class ProjectTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // All three callbacks are set by ProjectView, and each is checked for being empty before it is
    // called.
    std::function<void(QTreeWidgetItem* target, bool copy)> dropped;
    // Whether files dropped on `target` (nullptr: below the items) have a place to go.
    std::function<bool(QTreeWidgetItem* target)> takesFiles;
    std::function<void(QTreeWidgetItem* target, std::vector<std::string> files)> filesDropped;

protected:
    // mimeData ignores the dragged items because the drop reads the current selection instead,
    // through SelectedNodes.
    QStringList mimeTypes() const override { return {ProjectView::kItemsFormat}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>&) const override {
        auto* data = new QMimeData;
        data->setData(ProjectView::kItemsFormat, ProjectView::ItemsFormatValue());
        return data;
    }
    void startDrag(Qt::DropActions) override {
        if (selectedItems().isEmpty())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(mimeData(selectedItems()));
        // Move is the default action; holding Ctrl turns it into a copy in dragMoveEvent and
        // dropEvent.
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Entering accepts any drag of these projects' items or any drag carrying files;
        // dragMoveEvent then decides for each position.
        if (Ours(event->mimeData()) || !DraggedFiles(event->mimeData()).empty())
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!Ours(event->mimeData())) {
            // Files are added to the project under the pointer; with no project they are ignored
            // here, and the main window opens them.
            const bool takes = takesFiles && takesFiles(itemAt(event->position().toPoint()));
            if (takes && !DraggedFiles(event->mimeData()).empty()) {
                event->setDropAction(Qt::CopyAction);
                event->accept();
            } else {
                event->ignore();
            }
            return;
        }
        event->setDropAction(Copying(*event) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override {
        if (!Ours(event->mimeData())) {
            QTreeWidgetItem* target = itemAt(event->position().toPoint());
            std::vector<std::string> files = DraggedFiles(event->mimeData());
            // The target is checked again at drop time, because the item under the pointer decides
            // where the files go.
            if (files.empty() || !takesFiles || !takesFiles(target)) {
                event->ignore();
                return;
            }
            event->setDropAction(Qt::CopyAction);
            event->accept();
            if (filesDropped)
                filesDropped(target, std::move(files));
            return;
        }
        const bool copy = Copying(*event);
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        // The event is accepted and the rows are left alone; the tree shows a change only after
        // Rebuild.
        if (dropped)
            dropped(itemAt(event->position().toPoint()), copy);
    }

private:
    // Another program's drag (or another editor's) carries no items of these projects.
    static bool Ours(const QMimeData* data) {
        return data && data->data(ProjectView::kItemsFormat) == ProjectView::ItemsFormatValue();
    }
    static bool Copying(const QDropEvent& event) { return event.modifiers() & Qt::ControlModifier; }
};

} // namespace

const char* const ProjectView::kItemsFormat = "application/x-korvanel-project-items";

QByteArray ProjectView::ItemsFormatValue() {
    // The process id makes the value differ between running instances, so Ours rejects a drag from
    // another instance.
    return QByteArray::number(QCoreApplication::applicationPid());
}

ProjectView::ProjectView(ProjectSet& projects, QWidget* parent)
    : QDockWidget("Workspace", parent), m_projects(projects) {
    setObjectName("WorkspaceBar");
    m_tabs = new QTabWidget(this);
    auto* tree = new ProjectTreeWidget(m_tabs);
    m_tree = tree;
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    // A drop on an item that is neither a heading nor a title goes to its parent; a drop below the
    // items gives no target, and nothing is emitted.
    tree->dropped = [this](QTreeWidgetItem* item, bool copy) {
        ProjectNode* target = DropTargetOf(item);
        if (target)
            emit ItemsDropped(SelectedNodes(), target, copy);
    };
    // Unlike item drops, file drops below the items fall back to the active project's root.
    tree->takesFiles = [this](QTreeWidgetItem* item) { return FileDropTargetOf(item) != nullptr; };
    tree->filesDropped = [this](QTreeWidgetItem* item, std::vector<std::string> files) {
        if (ProjectNode* target = FileDropTargetOf(item))
            emit FilesDropped(std::move(files), target);
    };
    m_tree->setObjectName("ProjectTree");
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabs->addTab(m_tree, "Project View");
    setWidget(m_tabs);
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        if (ProjectNode* node = NodeOf(item))
            emit NodeActivated(node);
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { emit ContextMenuWanted(m_tree->viewport()->mapToGlobal(at)); });
    // The expanded state belongs to the project: it is written into the file.
    const auto remember = [this](QTreeWidgetItem* item, bool expanded) {
        // Only a real change updates the node and marks its owner modified; Rebuild blocks
        // signals, so its own setExpanded calls mark nothing.
        if (ProjectNode* node = NodeOf(item); node && node->expanded != expanded) {
            node->expanded = expanded;
            if (CProjectDoc* owner = m_projects.Owner(node))
                owner->SetModified();
        }
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [remember](QTreeWidgetItem* item) { remember(item, true); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [remember](QTreeWidgetItem* item) { remember(item, false); });
}

QTreeWidgetItem* ProjectView::MakeItem(const ProjectNode& node, bool bold) {
    const CProjectItem& item = node.item;
    auto* widgetItem = new QTreeWidgetItem();
    widgetItem->setText(0, Q(item.type == kItemFtpFile ? item.name : item.name));
    widgetItem->setToolTip(0, Q(item.type == kItemFtpFile ? item.FtpDisplay() : item.path));
    widgetItem->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    // Bold marks the active project.
    if (bold) {
        QFont font = widgetItem->font(0);
        font.setBold(true);
        widgetItem->setFont(0, font);
    }
    return widgetItem;
}

void ProjectView::AddChildren(QTreeWidgetItem* parent, const ProjectNode& node, int depth) {
    for (const auto& child : node.Children()) {
        const CProjectDoc* sub = m_projects.Referenced(child.get());
        // A sub-project's title shows the project's own title item and its items.
        const ProjectNode& shown = sub && sub->tree && depth < 64 ? *sub->tree : *child;
        // A title is bold when the sub-project it refers to is the active project.
        QTreeWidgetItem* item = MakeItem(shown, sub && sub == m_projects.Active());
        parent->addChild(item);
        if (&shown != child.get())
            AddChildren(item, shown, depth + 1);
        else
            AddChildren(item, *child, depth + 1);
        // Set after the children are added, from the node that is shown.
        item->setExpanded(shown.expanded);
    }
}

void ProjectView::Rebuild() {
    // The selection is saved by node pointer before clear() and restored by matching pointers
    // afterwards; nodes no longer shown simply drop out.
    std::set<const ProjectNode*> selected;
    for (ProjectNode* node : SelectedNodes())
        selected.insert(node);
    // Blocked so that clear() and setExpanded() emit no expand or collapse signals, which would
    // otherwise mark projects modified.
    m_tree->blockSignals(true);
    m_tree->clear();
    for (const auto& project : m_projects.Projects()) {
        if (!project->tree || m_projects.ReferenceTo(project.get()))
            continue; // shown below the project that lists it
        QTreeWidgetItem* item = MakeItem(*project->tree, project.get() == m_projects.Active());
        m_tree->addTopLevelItem(item);
        AddChildren(item, *project->tree, 0);
        item->setExpanded(project->tree->expanded);
    }
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (selected.count(NodeOf(*it)))
            (*it)->setSelected(true);
    m_tree->blockSignals(false);
}

std::vector<ProjectNode*> ProjectView::SelectedNodes() const {
    std::vector<ProjectNode*> nodes;
    for (QTreeWidgetItem* item : m_tree->selectedItems())
        if (ProjectNode* node = NodeOf(item))
            nodes.push_back(node);
    return nodes;
}

ProjectNode* ProjectView::TargetNode() const {
    ProjectNode* node = NodeOf(m_tree->currentItem());
    // With no current item, or one that is not selected, the target is the active project's root,
    // or nullptr when no project is active.
    if (!node || !m_tree->currentItem()->isSelected())
        return m_projects.Active() ? m_projects.Active()->tree.get() : nullptr;
    // Headings and titles are targets themselves; any other item gives its parent, so a file under
    // a heading gives that heading.
    if (node->item.type == kItemTitle || node->item.type == kItemHeading)
        return node;
    return node->Parent();
}

ProjectNode* ProjectView::FileDropTargetOf(QTreeWidgetItem* item) const {
    // A null item means a point below the items, which falls back to the active project's root.
    if (!item)
        return m_projects.Active() ? m_projects.Active()->tree.get() : nullptr;
    return DropTargetOf(item);
}

ProjectNode* ProjectView::DropTargetOf(QTreeWidgetItem* item) const {
    ProjectNode* node = NodeOf(item);
    if (node && node->item.type != kItemTitle && node->item.type != kItemHeading)
        node = node->Parent();
    return node;
}

QTreeWidgetItem* ProjectView::ItemOf(const ProjectNode* node) const {
    // Returns the first item showing the node; a node shown twice is found at its first place.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

void ProjectView::Select(const ProjectNode* node) {
    // Nothing changes when the node is not shown in the tree.
    if (QTreeWidgetItem* item = ItemOf(node)) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(item);
        item->setSelected(true);
    }
}

} // namespace korv
