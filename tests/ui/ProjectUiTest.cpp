// Projects in the running main frame: a project created, filled and shown in the Project View
// with the active title in bold, its build command run from the Project menu with the error
// leading back to the source line, and the windows written into the project and reopened; the
// toolbar's selectors, items dragged and sent to another heading, the settings of every open
// project with their command check, the windows' Alt numbers, and files of a real FTP server
// (the local vsftpd) kept in a project and reopened with its workspace.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "ftp/FtpProfile.h"
#include "ftp/VsftpdServer.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "project/ProjectSet.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "ui/FtpFileDialog.h"
#include "ui/OutputWindow.h"
#include "ui/ProjectCombos.h"
#include "ui/ProjectDialog.h"
#include "ui/ProjectTargetDialog.h"
#include "ui/ProjectView.h"
#include "ui/ToolsDialog.h"
#include "view/CTextView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korv {
namespace {

using test::WhenModal;

// A drop on the item of the tree, as the mouse would give it.
bool DropOn(QTreeWidget* tree, QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers, QMimeData& data) {
    QApplication::processEvents(); // the dock laid out
    const QPoint at = tree->visualItemRect(item).center();
    EXPECT_EQ(tree->itemAt(at), item) << "no place to drop on";
    // Enter, move, drop: Qt hands a drop only to the widget that took the drag in.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    drop.setAccepted(false); // stays so unless the tree takes the drop
    QApplication::sendEvent(tree->viewport(), &drop);
    QApplication::processEvents();
    return drop.isAccepted();
}

QStringList Labels(const QTreeWidgetItem* item) {
    QStringList labels;
    for (int i = 0; i < item->childCount(); ++i)
        labels << item->child(i)->text(0);
    return labels;
}

class ProjectUiTest : public test::MainFrameTest {};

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

TEST_F(ProjectUiTest, TheSettingsDialogHandsBackWhatWasEdited) {
    ProjectSettings settings{
        DefaultProjectCommands(), {{"A", "1"}}, DefaultConfigurations(), "", TagsSettings()};
    ProjectDialog dialog("Demo", settings);
    EXPECT_EQ(dialog.windowTitle(), "Project 'Demo'");
    ASSERT_EQ(dialog.Pages()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.Pages()->tabText(i),
                  QStringList({"Commands", "Environment", "Configuration", "Tags"})[i]);
    QTableWidget* environment = dialog.Environment();
    ASSERT_EQ(environment->rowCount(), 1);
    environment->insertRow(1);
    environment->setItem(1, 0, new QTableWidgetItem("PATH"));
    environment->setItem(1, 1, new QTableWidgetItem("%PATH%:/opt/tools"));
    environment->insertRow(2);
    environment->setItem(2, 0, new QTableWidgetItem("EMPTY"));
    environment->setItem(2, 1, new QTableWidgetItem(""));
    dialog.Configurations()->item(1)->setText("Linux Release");
    dialog.ActiveConfiguration()->setCurrentText("Linux Release");
    const ProjectSettings edited = dialog.Settings();
    EXPECT_EQ(edited.environment,
              (std::map<std::string, std::string>{{"A", "1"}, {"PATH", "%PATH%:/opt/tools"}}));
    EXPECT_EQ(edited.configurations, (std::vector<std::string>{"Win32 Debug", "Linux Release"}));
    EXPECT_EQ(edited.activeConfiguration, "Linux Release");
    EXPECT_EQ(edited.commands, DefaultProjectCommands());
}

TEST_F(ProjectUiTest, TheToolbarSelectorsChooseAndFollowTheActiveProject) {
    ScriptedPrompter prompter;
    CProjectDoc* main = m_frame->CreateProject(m_scratch.File("Main.prj"), false);
    CProjectDoc* lib = m_frame->CreateProject(m_scratch.File("Lib.prj"), true);
    ASSERT_TRUE(main && lib);
    lib->configurations = {"Debug", "Release"};
    auto* projects = m_frame->findChild<ProjectCombo*>("projectCombo");
    auto* configs = m_frame->findChild<ConfigCombo*>("configCombo");
    ASSERT_TRUE(projects && configs);
    EXPECT_EQ(projects->toolTip(), "Project selector");
    EXPECT_EQ(configs->toolTip(), "Configuration selector");
    m_frame->Projects().SetActive(lib);
    emit test::MenuItemAt(m_frame->menuBar(), "&Project")->menu()->aboutToShow();
    m_frame->OnNewHeading(); // any change redraws the selectors
    ASSERT_EQ(projects->count(), 2);
    EXPECT_EQ(projects->currentText(), "Lib");
    EXPECT_EQ(configs->count(), 2);
    EXPECT_EQ(configs->currentIndex(), -1); // no configuration chosen yet

    // Choosing in the project selector makes the project active: bold in the tree, its
    // configurations in the other selector.
    emit projects->activated(0);
    EXPECT_EQ(m_frame->Projects().Active(), main);
    QTreeWidget* tree = m_frame->ProjectPane()->Tree();
    EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
    EXPECT_FALSE(tree->topLevelItem(0)->child(0)->font(0).bold());
    EXPECT_EQ(configs->itemText(0), "Win32 Debug");

    // A configuration chosen in the selector is the project's and the menu's; one chosen in the
    // menu shows in the selector.
    emit configs->activated(1);
    EXPECT_EQ(main->activeConfiguration, "Win32 Release");
    EXPECT_TRUE(main->IsModified());
    QMenu* menu = test::MenuItemAt(m_frame->menuBar(), "&Project")->menu();
    emit menu->aboutToShow();
    QAction* debug = test::FindMenuItem(menu, "Win32 Debug");
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(test::FindMenuItem(menu, "Win32 Release")->isChecked());
    debug->trigger();
    EXPECT_EQ(main->activeConfiguration, "Win32 Debug");
    EXPECT_EQ(configs->currentText(), "Win32 Debug");

    // Closing the projects empties both.
    ASSERT_TRUE(m_frame->Projects().SaveModified());
    ASSERT_TRUE(m_frame->CloseMainProject());
    EXPECT_EQ(projects->count(), 0);
    EXPECT_EQ(configs->count(), 0);
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
}

TEST_F(ProjectUiTest, ItemsAreDraggedOrSentToAnotherHeading) {
    ScriptedPrompter prompter;
    CProjectDoc* project = m_frame->CreateProject(m_scratch.File("Demo.prj"), false);
    ASSERT_NE(project, nullptr);
    m_frame->OnNewHeading();
    ProjectNode* heading = project->tree->Children()[0].get();
    m_frame->AddFilesToProject(project->tree.get(), {"/src/b.c", "/src/a.c"});
    ProjectView* view = m_frame->ProjectPane();
    QTreeWidget* tree = view->Tree();
    ProjectNode* a = project->tree->Children()[1].get();
    ASSERT_EQ(a->item.name, "a.c");

    // Dropped on the heading: moved; a drop on a file goes to the file's parent.
    view->Select(a);
    QMimeData ours;
    ours.setData(ProjectView::kItemsFormat, ProjectView::ItemsFormatValue());
    EXPECT_TRUE(DropOn(tree, view->ItemOf(heading), Qt::NoModifier, ours));
    EXPECT_EQ(Labels(tree->topLevelItem(0)), QStringList({"New heading", "b.c"}));
    EXPECT_EQ(Labels(view->ItemOf(heading)), QStringList({"a.c"}));

    // With Ctrl a copy, which the project refuses: it holds the file already.
    view->Select(heading->Children()[0].get());
    EXPECT_TRUE(DropOn(tree, view->ItemOf(project->tree->Children()[1].get()), Qt::ControlModifier, ours));
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{
                  "The following files were not copied since they are already the target project...\n\na.c"});
    EXPECT_EQ(Labels(tree->topLevelItem(0)), QStringList({"New heading", "b.c"}));

    // A drag of another process's items moves nothing.
    QMimeData foreign;
    foreign.setData(ProjectView::kItemsFormat, "1");
    view->Select(project->tree->Children()[1].get());
    EXPECT_FALSE(DropOn(tree, view->ItemOf(heading), Qt::NoModifier, foreign));
    EXPECT_EQ(Labels(view->ItemOf(heading)), QStringList({"a.c"}));

    // Files dragged in from a file manager are added under the heading they are dropped on, not
    // opened; a folder among them is left out.
    const std::string dropped = MakeFile("dropped.c", "x\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped)),
                   QUrl::fromLocalFile(QString::fromStdString(m_scratch.Path()))});
    CTextDoc* before = m_frame->ActiveDocument();
    EXPECT_TRUE(DropOn(tree, view->ItemOf(heading), Qt::NoModifier, files));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->ActiveDocument(), before);
    EXPECT_EQ(Labels(view->ItemOf(heading)), QStringList({"a.c", "dropped.c"}));
    EXPECT_EQ(Labels(tree->topLevelItem(0)), QStringList({"New heading", "b.c"}));

    // The menu's Copy Items To: into another project, under the heading or title chosen.
    CProjectDoc* lib = m_frame->CreateProject(m_scratch.File("Lib.prj"), true);
    ASSERT_NE(lib, nullptr);
    ProjectNode* b = project->tree->Children()[2].get();
    ASSERT_EQ(b->item.name, "b.c");
    view->Select(b);
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<ProjectTargetDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Copy to");
        dialog->Choose(lib->tree.get());
        ASSERT_EQ(dialog->Target(), lib->tree.get());
        dialog->accept();
    });
    test::FindMenuItem(test::MenuItemAt(m_frame->menuBar(), "&Project")->menu(), "Cop&y Items To...")
        ->trigger();
    EXPECT_EQ(Labels(view->ItemOf(lib->tree.get())), QStringList({"b.c"}));
    EXPECT_EQ(Labels(view->ItemOf(project->tree.get())), QStringList({"Lib", "New heading", "b.c"}));

    // Moving: the heading itself cannot be chosen as the place it goes.
    view->Select(heading);
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<ProjectTargetDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Move to");
        dialog->Choose(heading);
        EXPECT_EQ(dialog->Target(), nullptr);
        dialog->Choose(lib->tree.get());
        EXPECT_EQ(dialog->Target(), lib->tree.get());
        dialog->accept();
    });
    test::FindMenuItem(test::MenuItemAt(m_frame->menuBar(), "&Project")->menu(), "&Move Items To...")
        ->trigger();
    EXPECT_EQ(Labels(view->ItemOf(lib->tree.get())), QStringList({"New heading", "b.c"}));
    EXPECT_EQ(Labels(view->ItemOf(project->tree.get())), QStringList({"Lib", "b.c"}));
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

TEST_F(ProjectUiTest, TheSettingsShowEveryOpenProjectAndCheckTheirCommands) {
    ScriptedPrompter prompter;
    CProjectDoc* main = m_frame->CreateProject(m_scratch.File("Main.prj"), false);
    CProjectDoc* lib = m_frame->CreateProject(m_scratch.File("Lib.prj"), true);
    ASSERT_TRUE(main && lib);
    // Lib's commands run programs that exist; Main keeps the defaults, which do not here.
    lib->commands = {CToolsCmd{"&Make", "make", "", "", "", "", true, false, true}};
    bool stayedOpen = false;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<ProjectDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->ProjectCount(), 2);
        EXPECT_EQ(dialog->ShownProject(), 1); // the active project first
        dialog->Environment()->insertRow(0);
        dialog->Environment()->setItem(0, 0, new QTableWidgetItem("LIBVAR"));
        dialog->Environment()->setItem(0, 1, new QTableWidgetItem("1"));
        // Yes: stay, on the project to change.
        prompter.Script(PromptAnswer::Yes);
        dialog->accept();
        stayedOpen = dialog->isVisible();
        EXPECT_EQ(dialog->ShownProject(), 0);
        // No: on with the next project, which passes; everything is applied.
        prompter.Script(PromptAnswer::No);
        dialog->accept();
    });
    m_frame->OnProjectSettings();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(prompter.Requests().size(), 2u);
    EXPECT_EQ(prompter.Requests()[0].caption, "Project 'Main'");
    const std::string text = prompter.Texts()[0];
    EXPECT_EQ(text.rfind("The following items look kind of funny...\n\nI cannot find the command \"cl\" for "
                         "the menu entry \"&Compile\".\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n\nDo you want to change any them?"), std::string::npos);
    EXPECT_EQ(lib->environment, (std::map<std::string, std::string>{{"LIBVAR", "1"}}));
    EXPECT_TRUE(lib->IsModified());
}

TEST_F(ProjectUiTest, TheArgumentsFieldTakesPlaceholdersFromItsMenu) {
    ToolsDialog dialog(DefaultProjectCommands());
    QToolButton* button = dialog.PlaceholderMenuButton();
    ASSERT_TRUE(button && button->menu());
    QStringList entries;
    for (QAction* action : button->menu()->actions())
        entries << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(entries, QStringList({"File path", "File folder", "File name", "File extension", "-",
                                    "Current folder", "Current configuration", "-", "Project path",
                                    "Project folder", "Project name", "Project extension"}));
    // At the caret, and kept with the command.
    dialog.ArgumentsField()->setText("/f \"\"");
    dialog.ArgumentsField()->setCursorPosition(4);
    button->menu()->actions()[10]->trigger(); // Project name
    EXPECT_EQ(dialog.ArgumentsField()->text(), "/f \"%N\"");
    dialog.checkPrograms = false;
    dialog.accept();
    EXPECT_EQ(dialog.Tools()[0].args, "/f \"%N\"");
}

TEST_F(ProjectUiTest, AltNumbersSwitchWindowsAndLabelTheWindowMenu) {
    ScriptedPrompter prompter;
    std::vector<std::string> files;
    for (const char* name : {"one.c", "two.c", "three.c"})
        files.push_back(MakeFile(name, "x\n"));
    for (const std::string& file : files)
        ASSERT_NE(m_frame->OpenDocument(file), nullptr);
    std::vector<CChildFrame*> windows = m_frame->Children();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_TRUE(m_frame->WindowMenuText(windows[1]).endsWith("two.c\tAlt+2"));

    // The second closes; the next window opened takes its number.
    ASSERT_TRUE(m_frame->CloseDocument(*m_frame->OpenDocument(files[1])));
    QApplication::processEvents();
    CTextDoc* four = m_frame->OpenDocument(MakeFile("four.c", "x\n"));
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(m_frame->WindowMenuText(m_frame->ActiveChild()).endsWith("four.c\tAlt+2"));
    four->InsertText(TEXTPOS{0, 0}, "y");
    EXPECT_TRUE(m_frame->WindowMenuText(m_frame->ActiveChild()).endsWith("four.c *\tAlt+2"));

    // The keys bring their windows to the front.
    QApplication::setActiveWindow(m_frame.get());
    QTest::keyClick(m_frame.get(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), files[0]);
    QTest::keyClick(m_frame.get(), Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(m_frame->ActiveDocument(), four);
    EXPECT_FALSE(m_frame->ActivateAltWindow(7));

    // The Window menu shows them.
    QMenu* window = test::MenuItemAt(m_frame->menuBar(), "&Window")->menu();
    emit window->aboutToShow();
    QStringList keys;
    for (QAction* action : window->actions())
        if (action->text().contains('\t'))
            keys << action->text().section('\t', 1);
    EXPECT_EQ(keys, QStringList({"Alt+1", "Alt+3", "Alt+2"}));
}

TEST_F(ProjectUiTest, FtpFilesJoinAProjectOpenFromItAndComeBackWithItsWorkspace) {
    test::VsftpdServer server;
    if (!server.Unusable().empty())
        GTEST_SKIP() << "No FTP server: " << server.Unusable();
    server.Put("notes.txt", "first\nsecond\nthird\n");
    Prefs().EditValues().ftpTimeout = 5;
    Prefs().EditValues().reloadFtpFiles = true;
    ScriptedPrompter prompter;
    CProjectDoc* project = m_frame->CreateProject(m_scratch.File("Web.prj"), false);
    ASSERT_NE(project, nullptr);

    // The menu command offers the FTP dialog under the project's title, with "&Add".
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<FtpFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Add files to project 'Web'");
        EXPECT_EQ(dialog->OkButton()->text(), "&Add");
    });
    test::FindMenuItem(test::MenuItemAt(m_frame->menuBar(), "&Project")->menu(),
                       "Add FTP Fi&les to Project...")
        ->trigger();

    FtpProfile profile;
    profile.host = "127.0.0.1";
    profile.port = server.Port();
    profile.user = test::kFtpUser;
    profile.password = test::kFtpPassword;
    const std::string site = "127.0.0.1:" + std::to_string(server.Port());
    ASSERT_EQ(m_frame->AddFtpFilesToProject(project->tree.get(), profile, {"/notes.txt"}), 1);
    const ProjectNode& item = *project->tree->Children()[0];
    EXPECT_EQ(item.item, (CProjectItem{kItemFtpFile, "notes.txt", "/notes.txt", site, test::kFtpUser,
                                       test::kFtpPassword}));

    // Opened from the tree: a window on the server's file.
    m_frame->ProjectPane()->Select(&item);
    m_frame->OnOpenProjectItems();
    CTextDoc* doc = m_frame->ActiveDocument();
    ASSERT_NE(doc, nullptr) << (prompter.Texts().empty() ? "" : prompter.Texts().back());
    EXPECT_EQ(doc->PathName(), "//" + site + "/notes.txt");
    EXPECT_EQ(doc->Buffer().LineText(1), "second");
    m_frame->ActiveView()->SetCursor({2, 3});

    // Saved with the project, closed, and opened again with it: the window comes back from the
    // server, caret and all.
    ASSERT_TRUE(m_frame->Projects().Save(project));
    ASSERT_TRUE(m_frame->CloseMainProject());
    ASSERT_TRUE(m_frame->CloseAll());
    server.Put("notes.txt", "first\nsecond\nthird, changed\n");
    ASSERT_NE(m_frame->OpenProject(m_scratch.File("Web.prj"), false), nullptr);
    CTextDoc* again = m_frame->ActiveDocument();
    ASSERT_NE(again, nullptr) << (prompter.Texts().empty() ? "" : prompter.Texts().back());
    EXPECT_EQ(again->PathName(), "//" + site + "/notes.txt");
    EXPECT_EQ(again->Buffer().LineText(2), "third, changed");
    EXPECT_EQ(m_frame->ActiveView()->Cursor().line, 2);
    EXPECT_EQ(m_frame->ActiveView()->Cursor().col, 3);
    ASSERT_EQ(m_frame->Projects().Main()->tree->Children().size(), 1u);
    EXPECT_EQ(m_frame->Projects().Main()->tree->Children()[0]->item.password, test::kFtpPassword);
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
}

} // namespace
} // namespace korv
