// Tags in the running main frame: a project's tags made by universal-ctags from the Tags menu,
// the "Tags View" tree with "Classes" (nested classes under their parent) and "Globals", jumps
// from the tree, the selector and a name in the text (with the choice for two definitions), the
// class names coloured "ctags Class", and the tree emptied when the project closes.
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "document/ColouringEngine.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "project/ProjectSet.h"
#include "settings/ColourItem.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "syntax/CLanguages.h"
#include "tags/TagsManager.h"
#include "ui/ProjectView.h"
#include "ui/TagsCombo.h"
#include "ui/TagsView.h"
#include "view/CTextView.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korv {
namespace {

class TagsUiTest : public test::MainFrameTest {
protected:
    void SetUp() override {
        if (Languages().Count() == 0)
            Languages().ReadAll(SyntaxFolder());
        MainFrameTest::SetUp();
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text) {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                return item->child(i);
        return nullptr;
    }
};

TEST_F(TagsUiTest, TagsOfAProjectFillTheTreeJumpAndColourClasses) {
    ScriptedPrompter prompter;
    MakeFile("shapes.h", "class Shape {\npublic:\n    class Style {\n        int width;\n    };\n"
                         "    double Area() const;\n};\n#define MAX_SHAPES 16\n");
    const std::string source = MakeFile("shapes.cpp", "#include \"shapes.h\"\nint g_count = 0;\n"
                                                      "double Shape::Area() const { return 0; }\n"
                                                      "double Area(int side) { return side * side; }\n"
                                                      "static int helper(int a, int b) {\n"
                                                      "    if (a || b) { return 1; }\n    return 0;\n}\n"
                                                      "Shape make() { Shape s; return s; }\n");
    CProjectDoc* project = m_frame->CreateProject(m_scratch.File("Demo.prj"), false);
    ASSERT_NE(project, nullptr);
    QTreeWidget* tree = m_frame->TagsPane()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Demo (disabled)");

    project->tags.enabled = true;
    m_frame->SyncTags();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Demo (no data available)");
    QAction* update = test::MenuItemAt(m_frame->menuBar(), "T&ags/&Update Tags");
    ASSERT_NE(update, nullptr);
    update->trigger();
    TagsManager& tags = m_frame->Tags();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tags.Database(tags.Ids().front()) != nullptr; }, 30000))
        << (prompter.Texts().empty() ? "" : prompter.Texts().front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_frame->TagsPane()->IsFilling(); }, 10000));

    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), "Demo");
    QTreeWidgetItem* shape = Child(Child(top, "Classes"), "Shape");
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(Child(shape, "Style"), nullptr);
    EXPECT_NE(Child(Child(shape, "Style"), "width"), nullptr);
    QTreeWidgetItem* globals = Child(top, "Globals");
    EXPECT_NE(Child(Child(globals, "Functions"), "helper()"), nullptr);
    EXPECT_NE(Child(Child(globals, "Variables"), "g_count"), nullptr);
    EXPECT_NE(Child(Child(globals, "#defines"), "MAX_SHAPES"), nullptr);
    // Each branch lists its tags by name.
    for (int b = 0; b < globals->childCount(); ++b) {
        const QTreeWidgetItem* branch = globals->child(b);
        for (int i = 1; i < branch->childCount(); ++i)
            EXPECT_LE(branch->child(i - 1)->text(0), branch->child(i)->text(0))
                << branch->text(0).toStdString();
    }

    // From the tree.
    QTreeWidgetItem* helper = Child(Child(globals, "Functions"), "helper()");
    emit tree->itemActivated(helper, 0);
    ASSERT_NE(m_frame->ActiveDocument(), nullptr);
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), source);
    EXPECT_EQ(m_frame->ActiveView()->Cursor().line, 4);

    // From the selector.
    TagsCombo* combo = m_frame->findChild<TagsCombo*>("TagsCombo");
    ASSERT_NE(combo, nullptr);
    combo->setEditText("g_count");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(m_frame->ActiveView()->Cursor().line, 1);

    // A name in the text with two definitions: the choice is offered, the second one taken.
    m_frame->ActiveView()->SetCursor({3, 8}); // in "Area" of the global function
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QInputDialog*>(widget)) {
                ASSERT_EQ(dialog->comboBoxItems().size(), 2);
                dialog->setTextValue(dialog->comboBoxItems().at(1));
                dialog->accept();
            }
    });
    test::MenuItemAt(m_frame->menuBar(), "T&ags/&Jump to Tag")->trigger();
    const int landed = m_frame->ActiveView()->Cursor().line;
    EXPECT_TRUE(landed == 2 || landed == 3) << landed;

    // Class names are coloured "ctags Class".
    CTextDoc* doc = m_frame->ActiveDocument();
    ColourRunList runs;
    doc->Colouring().ColourLine(8, &runs); // "Shape make() { Shape s; return s; }"
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().item, static_cast<int>(ColourId::CtagsClass));

    // Closing the project removes its tree.
    ASSERT_TRUE(m_frame->CloseMainProject());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
}

} // namespace
} // namespace korv
