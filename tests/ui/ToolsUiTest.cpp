// The tools in the running main frame: a compiler run as a user tool whose error line leads
// back to the file (Next Error/Tag and a double click), find in files into its pane, the Tools
// menu built after its placeholder, the customisation page's checks, and quitting while a tool
// still writes.
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "support/QtMenus.h"
#include "tools/CToolsCmds.h"
#include "tools/FindInFiles.h"
#include "ui/CommandPalette.h"
#include "ui/OutputWindow.h"
#include "ui/ToolsDialog.h"
#include "view/CTextView.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace korv {
namespace {

// The fixture empties the shared AppTools() list before the main frame is built and again after it
// is torn down, so no test inherits another's tools and the frame always starts with only the "(No
// user tools)" placeholder in its Tools menu.
class ToolsUiTest : public test::MainFrameTest {
protected:
    // The list must be cleared before MainFrameTest::SetUp creates the frame, because the frame's
    // Tools menu is built from whatever AppTools() holds at that moment.
    void SetUp() override {
        AppTools().tools.clear();
        MainFrameTest::SetUp();
    }
    // Clearing after the base TearDown leaves the frame to go away with the tools it ran, then
    // hands the next test an empty list.
    void TearDown() override {
        MainFrameTest::TearDown();
        AppTools().tools.clear();
    }
    // Returns null while no pane of that name exists yet; TheArgumentPrompt relies on that to
    // prove that nothing ran.
    OutputPaneView* Pane(const std::string& name) { return m_frame->Output()->Pane(name); }
    // Pumps events for up to 30000 ms until the named pane exists and holds the text, and returns
    // false on timeout. The null check is needed because a tool's pane appears only once its
    // output starts.
    bool WaitForText(const std::string& pane, const QString& text) {
        return QTest::qWaitFor([&] { return Pane(pane) && Pane(pane)->toPlainText().contains(text); }, 30000);
    }
    int CaretLine() { return m_frame->ActiveView() ? m_frame->ActiveView()->Cursor().line : -1; }
};

TEST_F(ToolsUiTest, ACompilerErrorLeadsBackToTheFileAndLine) {
    ::mkdir(m_scratch.File("My Docs").c_str(), 0700);
    // The space in the folder name and the parentheses in the file name check that the %p path
    // reaches cc as a single argument and comes back intact in its error text.
    const std::string source =
        MakeFile("My Docs/bad (1).c", "int main(void)\n{\n    return undeclared_name;\n}\n");
    CToolsCmd cc;
    cc.menu = "&Compile";
    cc.cmd = "cc";
    // %p becomes the document's path, and "-o /dev/null" throws the object away, so only the
    // diagnostics matter.
    cc.args = "-c %p -o /dev/null";
    cc.dir = m_scratch.Path();
    // Both patterns take the text before the first colon as the file and the digits after it as
    // the line. For "…/bad (1).c:3: error" that gives the path and 3; the path holds no colon, so
    // this works.
    cc.fileRegex = "^([^:]+):[0-9]+";
    cc.lineRegex = "^[^:]+:([0-9]+)";
    AppTools().tools = {cc};
    m_frame->RebuildToolsMenu();
    ASSERT_NE(m_frame->OpenDocument(source), nullptr);
    // Moves the caret off the error line so that each jump below has a visible effect.
    m_frame->GotoLine(1);
    QAction* item = test::FindMenuItem(m_frame->ToolsMenu(), "&Compile");
    ASSERT_NE(item, nullptr);
    // The first user tool takes CToolsCmds::kFirstToolId as its command id.
    EXPECT_EQ(item->property("commandId").toInt(), CToolsCmds::kFirstToolId);
    item->trigger();
    // "Finished (took " is the last thing written to a pane, so its presence means cc has exited
    // and all its output has arrived.
    ASSERT_TRUE(WaitForText("Compile", "Finished (took ")) << Pane("Compile")->toPlainText().toStdString();
    const QString shown = Pane("Compile")->toPlainText();
    // The header uses the menu text without its '&' and shows the quoted command line.
    EXPECT_TRUE(shown.startsWith("Tool: Compile 'cc -c '")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("bad (1).c:3:")) << shown.toStdString();

    ASSERT_TRUE(m_frame->OnNextError());
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), source);
    EXPECT_EQ(CaretLine(), 2);

    // A double click on the error line does the same from another place.
    m_frame->GotoLine(1);
    OutputPaneView* pane = Pane("Compile");
    // CurrentLine() is the output line the previous jump used, so the double click lands on the
    // same error.
    const int errorLine = pane->Model().CurrentLine();
    const QTextBlock block = pane->document()->findBlockByNumber(errorLine);
    QTextCursor cursor(block);
    // The point is 4 pixels to the right of the cursor rectangle at the start of the block, which
    // puts it on the first character rather than on the block's edge.
    const QPoint point = pane->cursorRect(cursor).center() + QPoint(4, 0);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(CaretLine(), 2);
    // And Enter on it.
    m_frame->GotoLine(1);
    // Enter acts on the block that holds the text cursor, so the cursor is placed on the error
    // line first.
    pane->setTextCursor(QTextCursor(block));
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(CaretLine(), 2);
}

TEST_F(ToolsUiTest, FindInFilesFillsItsPaneAndLeadsToTheLines) {
    MakeFile("one.c", "alpha\nneedle here\n");
    MakeFile("two (2).txt", "needle (again)\n");
    FindInFilesRequest request;
    request.text = "needle";
    request.folders = {m_scratch.Path()};
    // "*.*" matches both files, since each name contains a dot.
    request.fileTypes = {"*.*"};
    ASSERT_TRUE(m_frame->StartFindInFiles(request));
    ASSERT_TRUE(WaitForText("Find In Files", "Finished (took "));
    const QString shown = Pane("Find In Files")->toPlainText();
    EXPECT_TRUE(shown.startsWith("Find-in-files: Searching for \"needle\"...\n")) << shown.toStdString();
    // Two matching lines give a count of 2: "needle here" in one.c and "needle (again)" in the
    // other file.
    EXPECT_TRUE(shown.contains("2 occurances of 'needle' found")) << shown.toStdString();
    ASSERT_TRUE(m_frame->OnNextError());
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), m_scratch.File("one.c"));
    EXPECT_EQ(CaretLine(), 1);
    ASSERT_TRUE(m_frame->OnNextError());
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), m_scratch.File("two (2).txt"));
    EXPECT_EQ(CaretLine(), 0);
    // After the last hit it returns false instead of wrapping round to the first.
    EXPECT_FALSE(m_frame->OnNextError());
    ASSERT_TRUE(m_frame->OnPrevError());
    EXPECT_EQ(m_frame->ActiveDocument()->PathName(), m_scratch.File("one.c"));

    // A pattern that does not compile is reported before anything runs.
    ScriptedPrompter prompter;
    // With useRegex set, "(bad" is an unclosed group and cannot compile, so the start fails before
    // any search runs.
    request.text = "(bad";
    request.useRegex = true;
    EXPECT_FALSE(m_frame->StartFindInFiles(request));
    ASSERT_EQ(prompter.Texts().size(), 1u);
    // rfind(…, 0) == 0 tests that the message begins with this text; the compiler's own reason
    // follows the newline.
    EXPECT_EQ(prompter.Texts()[0].rfind("The regular expression \"(bad\" cannot be used:\n", 0), 0u);
    // A start that fails leaves the previous search's pane untouched.
    EXPECT_TRUE(Pane("Find In Files")->toPlainText().contains("2 occurances")) << "the last results stay";
}

TEST_F(ToolsUiTest, TheToolsMenuAndItsCustomisationPage) {
    QMenu* menu = m_frame->ToolsMenu();
    QAction* placeholder = test::FindMenuItem(menu, "(No user tools)");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    AppTools().tools = {CToolsCmd{"&List", "ls", "", "", "", "", true, false, true},
                        CToolsCmd{"&Make", "make", "", "", "", "", true, false, true}};
    // Emitting aboutToShow makes the menu rebuild itself from AppTools() without a call to
    // RebuildToolsMenu, just as it would when the user opens it.
    emit menu->aboutToShow();
    const QList<QAction*> actions = menu->actions();
    // The tools are inserted directly after the placeholder, which stays in the menu but is
    // hidden.
    const qsizetype at = actions.indexOf(placeholder);
    ASSERT_GE(at, 0);
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_EQ(actions[at + 1]->text(), "&List");
    EXPECT_EQ(actions[at + 2]->text(), "&Make");
    // The second tool's id is pinned to this exact number.
    EXPECT_EQ(actions[at + 2]->property("commandId").toInt(), 33124);
    for (const char* label : {"Find in &Files...", "&Next Error/Tag", "&Prev Error/Tag", "&Output Window",
                              "&Stop Tool", "&Customize Tools..."})
        EXPECT_NE(test::FindMenuItem(menu, label), nullptr) << label;
    // The command palette reaches the user's tools and the menu's own items, not the placeholder.
    std::set<QString> palette;
    // Palette names drop the '&' and the trailing "..." of the menu texts.
    for (const PaletteEntry& entry : m_frame->PaletteEntries())
        palette.insert(entry.name);
    for (const char* name : {"List", "Make", "Find in Files", "Next Error/Tag", "Customize Tools"})
        EXPECT_TRUE(palette.count(name)) << name;
    EXPECT_FALSE(palette.count("(No user tools)"));

    ScriptedPrompter prompter;
    // The dialog starts with the two tools set above; the two AddEntry calls make entries 3 and 4.
    ToolsDialog dialog(AppTools().tools);
    dialog.AddEntry();
    // setText does not emit textEdited, so the test emits the signal itself to have the dialog
    // copy the field into the current entry.
    dialog.MenuField()->setText("");
    emit dialog.MenuField()->textEdited("");
    dialog.AddEntry();
    dialog.MenuField()->setText("&Broken");
    emit dialog.MenuField()->textEdited("&Broken");
    dialog.CommandField()->setText("korv-no-such-program");
    emit dialog.CommandField()->textEdited("korv-no-such-program");
    // The scripted answers are consumed in order: Ok for the blank-entry notice, then No to
    // "change this?", so the dialog is still accepted.
    prompter.Script(PromptAnswer::Ok);
    prompter.Script(PromptAnswer::No);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompter.Texts().size(), 2u);
    // Entries are counted from 1 here: the first added entry, left with an empty menu text, is
    // number 3.
    EXPECT_EQ(prompter.Texts()[0], "Tools entry 3 is blank and will be removed");
    EXPECT_EQ(prompter.Texts()[1], "I cannot find the command \"korv-no-such-program\" for the menu entry "
                                   "\"Broken\".\n\nDo you want to change this?");
    // Three entries remain: the two original tools plus "&Broken", after the blank entry is
    // dropped.
    EXPECT_EQ(dialog.Tools().size(), 3u);

    // The "..." buttons fill the program and the folder from the file and folder dialogs; a
    // cancelled dialog leaves the field as it was.
    std::vector<std::pair<ToolsDialog::PathKind, QString>> asked;
    QString answer = "/opt/my tools/build.sh";
    // choosePath stands in for the file and folder dialogs; returning an empty string counts as a
    // cancelled dialog.
    dialog.choosePath = [&](ToolsDialog::PathKind kind, const QString& current) {
        asked.emplace_back(kind, current);
        return answer;
    };
    // Row 2 is "&Broken", because the blank entry has already been removed.
    dialog.List()->setCurrentRow(2);
    dialog.ProgramBrowseButton()->click();
    answer = "/srv/src";
    dialog.FolderBrowseButton()->click();
    answer.clear();
    dialog.FolderBrowseButton()->click();
    ASSERT_EQ(asked.size(), 3u);
    // The browse function receives the field's current text as its starting value.
    EXPECT_EQ(asked[0], std::make_pair(ToolsDialog::PathKind::Program, QString("korv-no-such-program")));
    EXPECT_EQ(asked[1].first, ToolsDialog::PathKind::Folder);
    EXPECT_EQ(asked[2].second, "/srv/src");
    EXPECT_EQ(dialog.Tools()[2].cmd, "/opt/my tools/build.sh");
    EXPECT_EQ(dialog.Tools()[2].dir, "/srv/src");
}

// Where the user put the output window and whether it shows come back with the next window.
TEST_F(ToolsUiTest, TheOutputWindowKeepsItsPlaceBetweenSessions) {
    OutputWindow* output = m_frame->Output();
    m_frame->addDockWidget(Qt::RightDockWidgetArea, output);
    output->show();
    // close() must return true, meaning the frame accepted closing and saved where its output
    // window sat.
    ASSERT_TRUE(m_frame->close());
    // The new frame reads back what the old one saved when it closed.
    m_frame = std::make_unique<CMainFrame>();
    m_frame->show();
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->Output()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(m_frame->Output()->isVisible());

    m_frame->addDockWidget(Qt::BottomDockWidgetArea, m_frame->Output());
    m_frame->Output()->hide();
    ASSERT_TRUE(m_frame->close());
    m_frame = std::make_unique<CMainFrame>();
    m_frame->show();
    // Only the hidden state is checked in this second round.
    EXPECT_FALSE(m_frame->Output()->isVisible());
}

// The two ways a tool runs outside the output window: detached with its words (no shell), and
// in a terminal that stays open, where a shell reads the words quoted. A document whose name is
// shell code is one argument in both.
TEST_F(ToolsUiTest, DetachedAndStayOpenToolsPassHostileNamesAsOneArgument) {
    const std::string source = MakeFile("$(touch x);y.c", "the text\n");
    // A stand-in for the desktop's terminal: runs what follows "-e" (the stay-open shell then
    // runs SHELL, here a program that ends at once).
    const std::string terminal = MakeFile("terminal", "#!/bin/sh\nshift\nexec \"$@\"\n");
    ::chmod(terminal.c_str(), 0755);
    // TERMINAL points at the script above, so the stay-open tool runs without a real terminal.
    setenv("TERMINAL", terminal.c_str(), 1);
    const char* savedShell = std::getenv("SHELL");
    const std::string shell = savedShell ? savedShell : "";
    // SHELL is saved first and restored at the end of the test, so the stay-open shell's final
    // SHELL step runs /bin/true and exits at once.
    setenv("SHELL", "/bin/true", 1);
    ASSERT_NE(m_frame->OpenDocument(source), nullptr);
    AppTools().tools = {
        CToolsCmd{"&Copy", "cp", "%p detached.txt", m_scratch.Path(), "", "", false, false, true},
        CToolsCmd{"&Stay", "cp", "%p terminal.txt", m_scratch.Path(), "", "", false, false, false}};
    ASSERT_TRUE(m_frame->RunTool(0));
    ASSERT_TRUE(m_frame->RunTool(1));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return FileExists(m_scratch.File("detached.txt")) && FileExists(m_scratch.File("terminal.txt"));
        },
        20000));
    std::ifstream detached(m_scratch.File("detached.txt")), inTerminal(m_scratch.File("terminal.txt"));
    std::string line;
    EXPECT_TRUE(std::getline(detached, line) && line == "the text");
    EXPECT_TRUE(std::getline(inTerminal, line) && line == "the text");
    // "x" is looked for both in the scratch folder and in the process's current folder, since
    // either could be where a shell runs.
    EXPECT_FALSE(FileExists(m_scratch.File("x")));
    EXPECT_FALSE(FileExists("x"));
    unsetenv("TERMINAL");
    if (savedShell)
        setenv("SHELL", shell.c_str(), 1);
}

// The argument prompt: Cancel runs nothing; the edited text is what runs.
TEST_F(ToolsUiTest, PanesTakeTheOutputWindowFontOfThePreferences) {
    FontInfo font;
    font.name = "DejaVu Sans Mono";
    // The height is negative, and the check below expects pixelSize 23, so a height of -23 must
    // become a pixel size of 23.
    font.height = -23;
    Prefs().SetFont(FontRole::OutputWindow, font);
    m_frame->ApplyPreferences();
    OutputWindow* output = m_frame->Output();
    // A pane created after the preferences were applied must take the font too, as well as the
    // Find In Files pane that already existed.
    OutputPaneView* tool = output->EnsurePane("Tool 1", "", "", "");
    for (OutputPaneView* pane : {Pane(OutputWindow::kFindInFilesPane), tool}) {
        EXPECT_EQ(pane->font().family(), "DejaVu Sans Mono");
        EXPECT_EQ(pane->font().pixelSize(), 23);
    }
    // A face that is not installed is reported and the font in use stays.
    ScriptedPrompter prompter;
    font.name = "No Such Face Korvanel";
    Prefs().SetFont(FontRole::OutputWindow, font);
    m_frame->ApplyPreferences();
    // The face that cannot be found is reported once, and the panes keep the font they already
    // had.
    EXPECT_EQ(tool->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"Couldn't create the output window font \"No Such Face Korvanel\""});
}

TEST_F(ToolsUiTest, TheArgumentPrompt) {
    // The tool's argument text "first" is what the prompt must show as its starting value.
    AppTools().tools = {CToolsCmd{"&Echo", "echo", "first", "", "", "", true, true, true}};
    // RunTool shows the prompt as a modal dialog and waits on it, so the answer is queued on a
    // zero timer that fires inside the dialog's own event loop.
    const auto answer = [](bool accept, const QString& text) {
        QTimer::singleShot(0, [accept, text] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // An ASSERT here only leaves the lambda; it cannot stop the test.
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->textValue(), "first");
            dialog->setTextValue(text);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    answer(false, "ignored");
    // Cancelling still counts as handled, so RunTool returns true even though no pane appears.
    EXPECT_TRUE(m_frame->RunTool(0));
    EXPECT_EQ(Pane("Echo"), nullptr) << "nothing ran";
    // The quotes keep "edited words" as one argument to echo, and %c becomes the current folder,
    // so the output line is "edited words <folder>".
    answer(true, "'edited words' %c");
    EXPECT_TRUE(m_frame->RunTool(0));
    ASSERT_TRUE(WaitForText("Echo", "Finished (took "));
    EXPECT_TRUE(Pane("Echo")->toPlainText().contains("\nedited words " +
                                                     QString::fromStdString(CurrentFolder()) + "\n"))
        << Pane("Echo")->toPlainText().toStdString();
}

TEST_F(ToolsUiTest, QuittingWhileAToolStillWrites) {
    // yes writes without end, so the tool is certain to still be running when it is run again and
    // when the frame quits.
    AppTools().tools = {CToolsCmd{"&Yes", "yes", "", "", "", "", true, false, true}};
    m_frame->RebuildToolsMenu();
    ASSERT_TRUE(m_frame->RunTool(0));
    ASSERT_TRUE(WaitForText("Yes", "y\ny\ny\n"));
    // Running it again while it runs asks first; "No" leaves it running.
    {
        ScriptedPrompter prompter;
        prompter.Script(PromptAnswer::No);
        // Declining the restart still counts as handled, and the running tool is left as it is.
        ASSERT_TRUE(m_frame->RunTool(0));
        ASSERT_EQ(prompter.Texts().size(), 1u);
        EXPECT_EQ(prompter.Texts()[0],
                  "The tool \"Yes\" is still running.\n\nDo you want to stop it and run it again?");
    }
    // However much yes writes, the pane holds at most OutputPane::kMaxLines lines.
    EXPECT_LE(Pane("Yes")->document()->blockCount(), static_cast<int>(OutputPane::kMaxLines));
    m_frame.reset(); // stops and joins the runner without waiting for `yes`
    // Getting here shows that destroying the frame returned while the tool was still writing.
    SUCCEED();
}

} // namespace
} // namespace korv
