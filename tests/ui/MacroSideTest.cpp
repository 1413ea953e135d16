// The macro built-ins in the running editor: the main frame's active view, its status panes and
// titles after a macro changed them, saving and exporting under a macro's names, and AppExit
// closing the window once the run is over.
#include "app/AppMacroSide.h"
#include "app/MainFrame.h"
#include "app/QtDispatcher.h"
#include "document/CTextDoc.h"
#include "macro/CCompiler.h"
#include "macro/MacroEditorHost.h"
#include "macro/MacroMachine.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "settings/Preferences.h"
#include "support/FileBytes.h"
#include "support/QtEnvironment.h"
#include "support/QtMainFrameTest.h"
#include "view/CTextView.h"

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korv {
namespace {

using test::FileBytes;

class MacroSideTest : public test::MainFrameTest {
protected:
    MacroRunResult Run(const std::string& source) {
        const std::string path = m_scratch.File("test.pmac");
        std::ofstream(path, std::ios::binary) << source;
        CCompiler compiler(path, "", "");
        std::unique_ptr<MacroProgram> program = compiler.Compile();
        if (!program)
            return {MacroRunEnd::Failed, "compile failed", 0};
        AppMacroSide side(*m_frame);
        MacroEditorHost host(side);
        MacroMachine machine(*program, &host);
        return machine.Run();
    }
};

TEST_F(MacroSideTest, MacrosActOnTheActiveWindowAndTheFrameShowsWhatTheyChanged) {
    ScriptedPrompter prompter;
    const std::string first = MakeFile("first.txt", "first\n");
    const std::string second = MakeFile("second.txt", "hello world\n");
    ASSERT_NE(m_frame->OpenDocument(first), nullptr);
    CTextDoc* doc = m_frame->OpenDocument(second);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(m_frame->ModePane(), "INS");

    const std::string saved = m_scratch.File("saved.txt");
    EXPECT_EQ(Run("macro m() { CursorGoto(1, 7); TypeText(\"big \"); SetOverwriteMode(1); "
                  "FileSaveAs(\"" +
                  saved + "\"); Export(\"" + first + "\", \"HTML\"); SetReadOnly(1); }")
                  .end,
              MacroRunEnd::Finished);
    // The active window's document, saved under the new name; the frame shows it.
    EXPECT_EQ(FileBytes(saved), "hello big world\n");
    EXPECT_EQ(doc->PathName(), saved);
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Korvanel - saved.txt [read-only]");
    EXPECT_EQ(m_frame->ModePane(), "OVR");
    EXPECT_EQ(m_frame->ReadOnlyPane(), "READ");
    // No export over the file of an open document.
    EXPECT_EQ(FileBytes(first), "first\n");
    ASSERT_FALSE(prompter.Texts().empty());
    EXPECT_NE(prompter.Texts().back().find("it is the file of an open document"), std::string::npos);
}

TEST_F(MacroSideTest, AppExitClosesTheWindowAfterTheRun) {
    ASSERT_NE(m_frame->OpenDocument(MakeFile("a.txt", "a\n")), nullptr);
    EXPECT_EQ(Run("macro m() { AppExit(); TypeText(\"never\"); }").end, MacroRunEnd::Stopped);
    // Still there while the run ends; closed when the events are handled.
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(FileBytes(m_frame->ActiveDocument()->PathName()), "a\n");
    QApplication::processEvents();
    EXPECT_FALSE(m_frame->isVisible());
}

} // namespace
} // namespace korv
