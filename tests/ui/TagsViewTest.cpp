// The "Tags View" tree filled in slices through the event loop, on screen with its branches open:
// a database big enough to take many slices ends up complete and in order, new databases given
// in the middle of fills leave nothing of the old ones, and a project closed in the middle of a
// fill leaves no item that points into its freed databases.
#include "ui/TagsView.h"
#include "tags/TagsDatabase.h"

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korv {
namespace {

QStringList Texts(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    return texts;
}

QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text) {
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

// A database of `classes` classes (each with two methods and a member variable, every tenth with
// a nested class) and `globals` global functions, variables and defines, added in an order that
// is not the tree's. `tag` tells two databases apart by their names.
std::unique_ptr<TagsDatabase> MakeDatabase(int classes, int globals, const std::string& tag, bool sorted) {
    auto db = std::make_unique<TagsDatabase>();
    const TagLocator locator{"/^x$/", 0};
    char name[64];
    for (int i = classes - 1; i >= 0; --i) {
        std::snprintf(name, sizeof name, "%sC%05d", tag.c_str(), i);
        db->Add(TagType::Class, name, "", "c.h", locator, TagAccess::Global);
        db->Add(TagType::Function, "zeta", name, "c.h", locator, TagAccess::Public);
        db->Add(TagType::Function, "alpha", name, "c.h", locator, TagAccess::Public);
        db->Add(TagType::MemberVar, "m_value", name, "c.h", locator, TagAccess::Private);
        if (i % 10 == 0)
            db->Add(TagType::Class, "Inner", name, "c.h", locator, TagAccess::Public);
    }
    static constexpr TagType kKinds[] = {TagType::Function, TagType::Variable, TagType::Define};
    for (int i = globals - 1; i >= 0; --i) {
        std::snprintf(name, sizeof name, "%sg%06d", tag.c_str(), i);
        db->Add(kKinds[i % 3], name, "", "g.c", {"", i + 1}, TagAccess::Global);
    }
    if (sorted)
        db->SortForTree();
    return db;
}

class TagsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view.resize(300, 400);
        m_view.show();
        m_view.SetProject(1, "Demo", true);
        Top()->setExpanded(true); // the user watches the tree fill
    }
    QTreeWidgetItem* Top() const { return m_view.Tree()->topLevelItem(0); }
    // Runs the event loop until the fill ends; answers how many passes it took.
    int RunFill() {
        int passes = 0;
        while (m_view.IsFilling() && passes < 100000) {
            QApplication::processEvents();
            ++passes;
        }
        return passes;
    }
    // The whole tree below the project's item must be exactly the database's tags, in order.
    void ExpectTree(int classes, int globals, const std::string& tag) {
        ASSERT_EQ(Texts(Top()), QStringList({"Classes", "Globals"}));
        QTreeWidgetItem* classesItem = Child(Top(), "Classes");
        EXPECT_TRUE(classesItem->isExpanded());
        ASSERT_EQ(classesItem->childCount(), classes);
        for (int i = 0; i < classes; ++i) {
            QTreeWidgetItem* item = classesItem->child(i);
            const QString expected = QString::fromStdString(tag) + QString("C%1").arg(i, 5, 10, QChar('0'));
            ASSERT_EQ(item->text(0), expected);
            ASSERT_EQ(TagsView::TagOf(item)->name, expected.toStdString());
            QStringList members = {"alpha()", "m_value", "zeta()"};
            if (i % 10 == 0)
                members.insert(0, "Inner");
            ASSERT_EQ(Texts(item), members) << i;
            EXPECT_EQ(m_view.ProjectOf(item->child(0)), 1u);
        }
        QTreeWidgetItem* globalsItem = Child(Top(), "Globals");
        EXPECT_TRUE(globalsItem->isExpanded());
        ASSERT_EQ(Texts(globalsItem), QStringList({"Functions", "Variables", "#defines", "Enums"}));
        QStringList expected[3];
        for (int i = 0; i < globals; ++i)
            expected[i % 3] << QString::fromStdString(tag) + QString("g%1").arg(i, 6, 10, QChar('0')) +
                                   (i % 3 == 0 ? "()" : "");
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(Texts(globalsItem->child(b)), expected[b]) << b;
        EXPECT_EQ(globalsItem->child(3)->childCount(), 0);
        EXPECT_EQ(Top()->text(0), "Demo");
    }

    TagsView m_view;
};

TEST_F(TagsViewTest, ABigDatabaseFillsCompleteAndInOrderOverManySlices) {
    for (const bool sorted : {true, false}) {
        SCOPED_TRACE(sorted ? "sorted while reading" : "sorted by the view");
        const auto db = MakeDatabase(3000, 30000, "", sorted);
        m_view.Fill(1, db.get());
        EXPECT_EQ(Top()->text(0), "Demo (adding tags)");
        EXPECT_GT(RunFill(), 1);
        ExpectTree(3000, 30000, "");
        QTreeWidgetItem* item = Child(Child(Child(Top(), "Globals"), "Variables"), "g000001");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(TagsView::TagOf(item)->line, 2);
        EXPECT_EQ(item->toolTip(0), "g000001  (g.c)");
        EXPECT_EQ(TagsView::TagOf(Child(Top(), "Globals")), nullptr);
        m_view.RemoveProject(1, false);
        RunFill();
    }
}

TEST_F(TagsViewTest, NewDatabasesInTheMiddleOfFillsLeaveNothingOfTheOld) {
    const auto first = MakeDatabase(3000, 30000, "old", true);
    const auto second = MakeDatabase(3000, 30000, "mid", true);
    const auto third = MakeDatabase(200, 3000, "new", true);
    m_view.Fill(1, first.get());
    QApplication::processEvents();
    ASSERT_TRUE(m_view.IsFilling());
    // The user had chosen an old tag: "Goto Definition" must not reach into the old database.
    m_view.Tree()->setCurrentItem(Child(Top(), "Classes")->child(0));
    ASSERT_NE(TagsView::TagOf(m_view.Tree()->currentItem()), nullptr);
    m_view.Fill(1, second.get());
    EXPECT_EQ(TagsView::TagOf(m_view.Tree()->currentItem()), nullptr);
    // Another one while the first is still being taken apart, and one more at once.
    QApplication::processEvents();
    m_view.Fill(1, third.get());
    m_view.Fill(1, third.get());
    RunFill();
    ExpectTree(200, 3000, "new");
}

TEST_F(TagsViewTest, HiddenItemsOfAFreedDatabaseAnswerNothing) {
    auto old = MakeDatabase(3000, 3000, "old", true);
    const auto next = MakeDatabase(20, 30, "new", true);
    m_view.Fill(1, old.get());
    RunFill();
    // The old tree is too big to take out at once: it is hidden and taken apart later, and its
    // database goes at once, as when the tags are updated.
    m_view.Fill(1, next.get());
    old.reset();
    int tags = 0;
    std::vector<QTreeWidgetItem*> hidden;
    for (int i = 0; i < Top()->childCount(); ++i)
        if (Top()->child(i)->isHidden())
            hidden.push_back(Top()->child(i));
    while (!hidden.empty()) {
        QTreeWidgetItem* item = hidden.back();
        hidden.pop_back();
        EXPECT_EQ(TagsView::TagOf(item), nullptr);
        // The tags' items; the branches ("Functions", ...) keep their names.
        if (item->type() == QTreeWidgetItem::UserType) {
            ++tags;
            EXPECT_EQ(item->text(0), "");
            EXPECT_EQ(item->toolTip(0), "");
        }
        for (int k = 0; k < item->childCount(); ++k)
            hidden.push_back(item->child(k));
    }
    EXPECT_GT(tags, 3000);
    RunFill();
    ExpectTree(20, 30, "new");
}

TEST_F(TagsViewTest, AProjectClosedInTheMiddleOfAFillLeavesNoItemOfIt) {
    m_view.SetProject(2, "Other", false);
    auto first = MakeDatabase(3000, 30000, "old", true);
    auto second = MakeDatabase(3000, 30000, "", true);
    m_view.Fill(1, first.get());
    QApplication::processEvents();
    m_view.Fill(1, second.get()); // the first tree is being taken apart when the project closes
    QApplication::processEvents();
    ASSERT_TRUE(m_view.IsFilling());
    m_view.RemoveProject(1, true);
    // The databases go right after their project, as when the project closes.
    first.reset();
    second.reset();
    RunFill();
    ASSERT_EQ(m_view.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(m_view.Tree()->topLevelItem(0)->text(0), "Other (disabled)");
    EXPECT_EQ(m_view.Tree()->topLevelItem(0)->childCount(), 0);
}

} // namespace
} // namespace korv
