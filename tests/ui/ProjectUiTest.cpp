// Projects in the running main frame: a project created, filled and shown in the Project View
// with the active title in bold, its build command run from the Project menu with the error
// leading back to the source line, and the windows written into the project and reopened.
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "project/ProjectSet.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/QtMenus.h"
#include "ui/OutputWindow.h"
#include "ui/ProjectView.h"
#include "view/CTextView.h"

#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korv {
namespace {

class ProjectUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs() = CPreferences();
        SetMainDispatcher(&m_dispatcher);
        char buffer[4096];
        m_folder = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
    }
    void TearDown() override {
        m_frame.reset();
        SetMainDispatcher(nullptr);
        if (::chdir(m_folder.c_str()) != 0) {
        }
    }
    std::string MakeFile(const std::string& name, const std::string& text) {
        const std::string path = m_scratch.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    ScratchFolder m_scratch;
    QtDispatcher m_dispatcher;
    std::string m_folder;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ProjectUiTest, AProjectIsBuiltFromItsMenuAndItsWindowsComeBack) {
    ScriptedPrompter prompter;
    const std::string source = MakeFile("main.c", "int main(void)\n{\n    return undeclared_name;\n}\n");
    MakeFile("Makefile", "all:\n\tcc -c -o main.o main.c\n");
    CProjectDoc* project = m_frame->CreateProject(m_scratch.File("Demo.prj"), false);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(m_frame->AddFilesToProject(project->tree.get(), {source, m_scratch.File("Makefile")}), 2);
    project->commands = {
        CToolsCmd{"&Make", "make", "all", "", "^([^:]+):\\d+", "^[^:]+:(\\d+)", true, false, true}};

    // The tree: the active project's title in bold, its files below it.
    QTreeWidget* tree = m_frame->ProjectPane()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Demo");
    EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "main.c");

    // The Project menu lists the command after its placeholder; running it fills the
    // "Project" pane, and the error leads to the line.
    QMenu* menu = test::MenuItemAt(m_frame->menuBar(), "&Project")->menu();
    emit menu->aboutToShow();
    QAction* make = test::FindMenuItem(menu, "&Make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->property("commandId").toInt(), 32947);
    make->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_frame->ProjectCommandRunning(); }, 30000));
    OutputPaneView* pane = m_frame->Output()->Pane(OutputWindow::kProjectPane);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->toPlainText().contains("undeclared_name"));
    ASSERT_TRUE(m_frame->OnNextError());
    ASSERT_NE(m_frame->ActiveDocument(), nullptr);
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), source);
    EXPECT_EQ(m_frame->ActiveView()->Cursor().line, 2);

    // Closing saves the windows into the project; opening it again brings them back.
    m_frame->ActiveView()->SetCursor({3, 1});
    ASSERT_TRUE(m_frame->Projects().Save(project));
    ASSERT_TRUE(m_frame->CloseMainProject());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    ASSERT_TRUE(m_frame->CloseAll());
    ASSERT_NE(m_frame->OpenProject(m_scratch.File("Demo.prj"), false), nullptr);
    ASSERT_NE(m_frame->ActiveDocument(), nullptr);
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), source);
    EXPECT_EQ(m_frame->ActiveView()->Cursor().line, 3);
    EXPECT_EQ(m_frame->ActiveView()->Cursor().col, 1);
    ASSERT_EQ(m_frame->Projects().Main()->commands.size(), 1u);
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
}

} // namespace
} // namespace korv
