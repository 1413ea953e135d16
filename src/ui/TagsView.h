// The "Tags View" tab of the workspace bar: one top item per open project, its tags below in
// "Classes" (classes with their members, nested classes under their parent) and "Globals"
// ("Functions", "Variables", "#defines", "Enums"). A new database is added in short slices, each
// slice's rows handed to the tree in one batch, so the window stays responsive while hundreds of
// thousands of tags go in.
#pragma once

#include "platform/Stopwatch.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace korv {

struct Tag;
class TagsDatabase;

class TagsView : public QWidget {
    Q_OBJECT
public:
    explicit TagsView(QWidget* parent = nullptr);
    ~TagsView() override;

    // A project's top item, made when missing; its text follows the project's state.
    void SetProject(uint64_t id, const std::string& title, bool enabled);
    // Removes the project's items (and its top item when `removeTop`); a pending fill of it is
    // cancelled first, so no item can outlive the database it points into.
    void RemoveProject(uint64_t id, bool removeTop);
    // Starts adding the database's tags below the project's top item (its old items go first).
    void Fill(uint64_t id, const TagsDatabase* db);
    bool IsFilling() const { return !m_fills.empty() || !m_trash.empty(); }
    // Adds until the pending fills are done, without waiting for the event loop (benchmark).
    void FinishFills();

    QTreeWidget* Tree() const { return m_tree; }
    // The tag an item stands for (a class entry's own tag), or nullptr for a branch.
    static const Tag* TagOf(const QTreeWidgetItem* item);
    // The project an item belongs to, or 0.
    uint64_t ProjectOf(const QTreeWidgetItem* item) const;
    // The longest slice of work so far, in seconds.
    double LongestSlice() const { return m_longestSlice; }

    // One pass of the event loop while a tree fills: a slice of adding plus the tree's own layout
    // and paint of the new rows. Short enough that typing never waits noticeably.
    static constexpr double kPassSeconds = 0.015;
    // A slice never gets less than this, however slow the tree's own work was.
    static constexpr double kMinSliceSeconds = 0.005;
    // Up to this many items leave the tree in one step; more are taken apart over the slices.
    static constexpr size_t kTakeAtOnce = 256;

signals:
    void TagActivated(uint64_t project, const Tag* tag);

private:
    struct Step {
        QTreeWidgetItem* parent;
        const Tag* tag;
    };
    struct Project;
    struct FillJob {
        uint64_t id;
        Project* project = nullptr;
        std::deque<Step> steps;
        bool globalsQueued = false;
        const TagsDatabase* db = nullptr;
        // The globals in the tree's order, handed out one at a time as the slices reach them.
        std::vector<const Tag*> ownGlobals;               // for a database that did not come sorted
        const std::vector<const Tag*>* globals = nullptr; // the database's sorted ones, or nullptr
        const std::vector<const Tag*>& Globals() const { return globals ? *globals : ownGlobals; }
        size_t nextGlobal = 0;
        QTreeWidgetItem* functions = nullptr;
        QTreeWidgetItem* variables = nullptr;
        QTreeWidgetItem* defines = nullptr;
        QTreeWidgetItem* enums = nullptr;
    };
    struct Project {
        QTreeWidgetItem* top = nullptr;
        std::string title;
        bool enabled = false;
        bool hasData = false;
        size_t items = 0; // the tag items below the top item
    };
    void RunSlice();
    static QTreeWidgetItem* GlobalBranch(const FillJob& fill, const Tag& tag);
    void UpdateTopText(uint64_t id);
    QTreeWidgetItem* Branch(QTreeWidgetItem* parent, const char* name);
    void QueueGlobals(FillJob& fill);

    QTreeWidget* m_tree;
    QTimer m_timer;
    std::map<uint64_t, Project> m_projects;
    std::deque<FillJob> m_fills;
    // Items taken out of the tree, deleted a few at a time (a big tree would hold the window up).
    std::vector<QTreeWidgetItem*> m_trash;
    double m_longestSlice = 0;
    // Since the last slice ended: what the event loop did before the next one (the tree's layout
    // and paint above all) comes out of that slice's time.
    Stopwatch m_sinceSlice;
    // What handing one new row to the tree took in the last batch (the slices leave room for it).
    double m_flushSecondsPerItem = 1e-6;
    bool m_sliceEnded = false;
};

} // namespace korv
