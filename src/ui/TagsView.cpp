#include "ui/TagsView.h"

#include "platform/Stopwatch.h"
#include "tags/TagsDatabase.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace korv {
namespace {

constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kProjectRole = Qt::UserRole + 2;

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool ByName(const Tag* a, const Tag* b) {
    return a->ShortName() < b->ShortName();
}

QString ItemText(const Tag& tag) {
    QString text = Q(tag.ShortName());
    if (tag.type == TagType::Function)
        text += "()";
    return text;
}

// An item of one tag: its text, tooltip and tag are made from the tag when the view asks, so that
// adding hundreds of thousands of them stores no strings.
class TagItem : public QTreeWidgetItem {
public:
    explicit TagItem(const Tag* tag) : QTreeWidgetItem(UserType), m_tag(tag) {}
    QVariant data(int column, int role) const override {
        // A hidden branch waits to be taken apart after its database went (RemoveProject): its
        // tags are gone, whoever asks (an accessibility client walks hidden rows too).
        if (column == 0 && !Retired()) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return ItemText(*m_tag);
            case Qt::ToolTipRole:
                return Q(m_tag->name + "  (" + m_tag->file + ")");
            case kTagRole:
                return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(m_tag));
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    bool Retired() const {
        for (const QTreeWidgetItem* item = this; item; item = item->parent())
            if (item->isHidden())
                return true;
        return false;
    }

    const Tag* m_tag;
};

} // namespace

TagsView::TagsView(QWidget* parent) : QWidget(parent) {
    setObjectName("TagsView");
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("TagsTree");
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_timer.setObjectName("TagsFill");
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TagsView::RunSlice);
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        if (const Tag* tag = TagOf(item))
            emit TagActivated(ProjectOf(item), tag);
    });
}

TagsView::~TagsView() {
    qDeleteAll(m_trash);
}

const Tag* TagsView::TagOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<const Tag*>(item->data(0, kTagRole).value<quintptr>()) : nullptr;
}

uint64_t TagsView::ProjectOf(const QTreeWidgetItem* item) const {
    while (item && item->parent())
        item = item->parent();
    return item ? item->data(0, kProjectRole).value<qulonglong>() : 0;
}

void TagsView::UpdateTopText(uint64_t id) {
    const auto it = m_projects.find(id);
    if (it == m_projects.end())
        return;
    const Project& project = it->second;
    QString text = Q(project.title);
    const bool filling =
        std::any_of(m_fills.begin(), m_fills.end(), [id](const FillJob& fill) { return fill.id == id; });
    if (filling)
        text += " (adding tags)";
    else if (!project.enabled)
        text += " (disabled)";
    else if (!project.hasData)
        text += " (no data available)";
    project.top->setText(0, text);
}

void TagsView::SetProject(uint64_t id, const std::string& title, bool enabled) {
    Project& project = m_projects[id];
    if (!project.top) {
        project.top = new QTreeWidgetItem(m_tree);
        project.top->setData(0, kProjectRole, QVariant::fromValue<qulonglong>(id));
    }
    project.title = title;
    project.enabled = enabled;
    UpdateTopText(id);
}

void TagsView::RemoveProject(uint64_t id, bool removeTop) {
    m_fills.erase(
        std::remove_if(m_fills.begin(), m_fills.end(), [id](const FillJob& fill) { return fill.id == id; }),
        m_fills.end());
    const auto it = m_projects.find(id);
    if (it == m_projects.end())
        return;
    Project& project = it->second;
    // Items of an earlier removal may still be waiting below the top item (hidden).
    const auto below = [top = project.top](QTreeWidgetItem* item) {
        for (; item; item = item->parent())
            if (item == top)
                return true;
        return false;
    };
    const bool waiting = std::any_of(m_trash.begin(), m_trash.end(), below);
    // A small tree goes out of the widget at once. Taking out a big one would walk all its items
    // in one go, so it is hidden instead and taken apart a little at a time (RunSlice); what the
    // user had chosen in it is let go, as nothing in it may be used once its database is gone.
    const bool big = project.items > kTakeAtOnce || waiting;
    if (big && below(m_tree->currentItem())) {
        m_tree->setCurrentItem(nullptr);
        m_tree->clearSelection();
    }
    project.items = 0;
    if (removeTop) {
        QTreeWidgetItem* top = project.top;
        // The top item takes everything below it along.
        m_trash.erase(std::remove_if(m_trash.begin(), m_trash.end(), below), m_trash.end());
        if (big)
            top->setHidden(true);
        else
            m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(top));
        m_trash.push_back(top);
        m_projects.erase(it);
        m_timer.start();
        return;
    }
    const bool expanded = project.top->isExpanded();
    for (int i = project.top->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = project.top->child(i);
        if (child->isHidden())
            continue; // already waiting
        if (big) {
            child->setExpanded(false);
            child->setHidden(true);
            m_trash.push_back(child);
        } else {
            m_trash.push_back(project.top->takeChild(i));
        }
    }
    // The view closes an item that loses its last child; the user's open project stays open.
    project.top->setExpanded(expanded);
    if (!m_trash.empty())
        m_timer.start();
    project.hasData = false;
    UpdateTopText(id);
}

QTreeWidgetItem* TagsView::Branch(QTreeWidgetItem* parent, const char* name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name && !TagOf(parent->child(i)) && !parent->child(i)->isHidden())
            return parent->child(i);
    auto* item = new QTreeWidgetItem(parent, QStringList(name));
    return item;
}

void TagsView::Fill(uint64_t id, const TagsDatabase* db) {
    RemoveProject(id, false);
    const auto it = m_projects.find(id);
    if (it == m_projects.end() || !db)
        return;
    QTreeWidgetItem* classes = Branch(it->second.top, "Classes");
    classes->setExpanded(true);
    FillJob fill;
    fill.id = id;
    fill.project = &it->second;
    fill.db = db;
    std::vector<const Tag*> top = db->SortedForTree() ? db->TreeTopClasses() : db->TopClasses();
    if (!db->SortedForTree())
        std::stable_sort(top.begin(), top.end(), ByName);
    for (const Tag* tag : top)
        fill.steps.push_back({classes, tag});
    it->second.hasData = true;
    m_fills.push_back(std::move(fill));
    UpdateTopText(id);
    m_timer.start();
}

void TagsView::QueueGlobals(FillJob& fill) {
    fill.globalsQueued = true;
    QTreeWidgetItem* top = m_projects[fill.id].top;
    QTreeWidgetItem* globals = Branch(top, "Globals");
    globals->setExpanded(true);
    fill.functions = Branch(globals, "Functions");
    fill.variables = Branch(globals, "Variables");
    fill.defines = Branch(globals, "#defines");
    fill.enums = Branch(globals, "Enums");
    // A database read from a file comes sorted from the reading thread; one built otherwise is
    // sorted here.
    if (fill.db->SortedForTree()) {
        fill.globals = &fill.db->TreeGlobals();
    } else {
        fill.ownGlobals.assign(fill.db->Globals().begin(), fill.db->Globals().end());
        std::stable_sort(fill.ownGlobals.begin(), fill.ownGlobals.end(), ByName);
    }
}

// The branch of "Globals" a global tag goes under, or nullptr for a kind the tree leaves out.
QTreeWidgetItem* TagsView::GlobalBranch(const FillJob& fill, const Tag& tag) {
    switch (tag.type) {
    case TagType::Function:
        return fill.functions;
    case TagType::Variable:
    case TagType::MemberVar:
        return fill.variables;
    case TagType::Define:
        return fill.defines;
    case TagType::Enumeration:
        return fill.enums;
    default:
        return nullptr;
    }
}

void TagsView::RunSlice() {
    Stopwatch watch;
    const double gap = m_sliceEnded ? m_sinceSlice.Seconds() : 0;
    const double budget = std::clamp(kPassSeconds - gap, kMinSliceSeconds, kPassSeconds);
    int sinceCheck = 0;
    // Old items first, from the last child up: taking an item out of the tree walks all the items
    // below it, so an item with many children waits until they have gone one at a time.
    while (!m_trash.empty()) {
        QTreeWidgetItem* item = m_trash.back();
        if (item->childCount() == 0) {
            m_trash.pop_back();
            delete item;
        } else {
            QTreeWidgetItem* last = item->child(item->childCount() - 1);
            if (static_cast<size_t>(last->childCount()) > kTakeAtOnce)
                m_trash.push_back(last);
            else
                delete item->takeChild(item->childCount() - 1);
        }
        if (++sinceCheck >= 64) {
            sinceCheck = 0;
            if (watch.Seconds() >= budget)
                break;
        }
    }
    std::vector<std::pair<QTreeWidgetItem*, QList<QTreeWidgetItem*>>> batch;
    size_t batched = 0;
    while (m_trash.empty() && !m_fills.empty()) {
        FillJob& fill = m_fills.front();
        if (fill.steps.empty()) {
            if (!fill.globalsQueued) {
                QueueGlobals(fill);
                continue;
            }
            if (fill.nextGlobal < fill.Globals().size()) {
                const Tag* tag = fill.Globals()[fill.nextGlobal++];
                if (QTreeWidgetItem* branch = GlobalBranch(fill, *tag))
                    fill.steps.push_back({branch, tag});
                continue;
            }
            const uint64_t id = fill.id;
            m_fills.pop_front();
            UpdateTopText(id);
            continue;
        }
        const Step step = fill.steps.front();
        fill.steps.pop_front();
        auto* item = new TagItem(step.tag);
        ++fill.project->items;
        // An item not yet in the tree takes its children at no cost; the tree's own branches get
        // the slice's new rows in one batch at its end, so the view lays them out once.
        if (!step.parent->treeWidget()) {
            step.parent->addChild(item);
        } else {
            auto pending = std::find_if(batch.begin(), batch.end(),
                                        [&step](const auto& entry) { return entry.first == step.parent; });
            if (pending == batch.end())
                pending = batch.insert(batch.end(), {step.parent, {}});
            pending->second.push_back(item);
            ++batched;
        }
        if (!step.tag->members.empty()) {
            std::vector<const Tag*> members(step.tag->members.begin(), step.tag->members.end());
            std::stable_sort(members.begin(), members.end(), ByName);
            // Depth first, so that a class is complete before its neighbours.
            for (auto it = members.rbegin(); it != members.rend(); ++it)
                fill.steps.push_front({item, *it});
        }
        if (++sinceCheck >= 64) {
            sinceCheck = 0;
            if (watch.Seconds() + batched * m_flushSecondsPerItem >= budget)
                break;
        }
    }
    // Handing a batch to the tree costs about the same for each row: learnt from the last one.
    if (batched > 0) {
        Stopwatch flush;
        for (auto& [parent, items] : batch)
            parent->addChildren(items);
        m_flushSecondsPerItem = std::max(flush.Seconds() / static_cast<double>(batched), 1e-8);
    }
    m_longestSlice = std::max(m_longestSlice, watch.Seconds());
    m_sliceEnded = IsFilling();
    m_sinceSlice.Restart();
    if (!m_sliceEnded)
        m_timer.stop();
}

void TagsView::FinishFills() {
    while (IsFilling())
        RunSlice();
}

} // namespace korv
