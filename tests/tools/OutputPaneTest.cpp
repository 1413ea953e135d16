// Output panes: lines as written in pieces, the line limit, reading file and line from a line
// (the tool's expressions, the find-in-files results with hard names), and Next/Prev.
#include "tools/OutputPane.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/XmlNode.h"
#include "tools/CToolsCmds.h"
#include "tools/ToolTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korv {
namespace {

TEST(OutputPaneTest, LinesArriveInPiecesAndTheOldestGoFirst) {
    OutputPane pane("Tool");
    // A CR LF split across two pieces still ends one line, and a last piece without an end is
    // counted as a line.
    pane.Append("one\r");
    pane.Append("\ntw");
    pane.Append("o\r\nthree");
    ASSERT_EQ(pane.LineCount(), 3u);
    EXPECT_EQ(pane.Line(0), "one");
    EXPECT_EQ(pane.Line(1), "two");
    EXPECT_EQ(pane.Line(2), "three");
    std::string many;
    for (size_t i = 0; i < OutputPane::kMaxLines + 10; ++i)
        many += "x\n";
    pane.Append(many);
    EXPECT_EQ(pane.LineCount(), OutputPane::kMaxLines);
    // The 13 dropped lines are the three earlier lines plus the 10 lines beyond kMaxLines, so
    // `three` stayed a line of its own.
    EXPECT_EQ(pane.DroppedLines(), 13u);
}

TEST(OutputPaneTest, ReadsFileAndLine) {
    ScratchFolder scratch;
    ::mkdir(scratch.File("My (Docs)").c_str(), 0700);
    // The name holds "(" and " (2): ", so the result parse must take the whole name up to the "
    // (12): " that follows it. The file exists on disk.
    const std::string hard = scratch.File("My (Docs)/a (2): b.c");
    test::WriteFile(hard, "x\n");
    OutputPane find("Find In Files");
    find.SetPatterns(OutputPane::kFindFileRegex, OutputPane::kFindLineRegex);
    find.SetFindResults(true);
    find.Append(hard + " (12): call(f (3): x)\n/src/file (1,234)\nno location here\n" +
                scratch.File("plain.c") + " (0): x\n");
    OutputLocation location;
    ASSERT_TRUE(find.Parse(0, location));
    EXPECT_EQ(location.file, hard);
    EXPECT_EQ(location.line, 12);
    // The find-results pattern also reads a parenthesised number with a comma, giving 1234.
    ASSERT_TRUE(find.Parse(1, location)); // the pane's expressions
    EXPECT_EQ(location.file, "/src/file");
    EXPECT_EQ(location.line, 1234);
    EXPECT_FALSE(find.Parse(2, location));
    ASSERT_TRUE(find.Parse(3, location));
    // A line number of 0 is read as 1.
    EXPECT_EQ(location.line, 1) << "clamped";

    OutputPane tool("cc");
    tool.SetPatterns("^([^:]+):\\d+", "^[^:]+:(\\d+)");
    tool.SetFolder("/work/proj");
    tool.Append("bad.c:7:3: error: x\n/abs/h.h:99: note\nmake: done\n");
    // A relative name is joined to the pane's folder; an absolute one is kept as it is.
    ASSERT_TRUE(tool.Parse(0, location));
    EXPECT_EQ(location.file, "/work/proj/bad.c");
    EXPECT_EQ(location.line, 7);
    ASSERT_TRUE(tool.Parse(1, location));
    EXPECT_EQ(location.file, "/abs/h.h");
    EXPECT_FALSE(tool.Parse(2, location));
    OutputPane bad("bad");
    bad.SetPatterns("(unclosed", "");
    bad.Append("a.c:1:\n");
    // A pattern that does not compile makes Parse fail rather than throw.
    EXPECT_FALSE(bad.Parse(0, location));
}

TEST(OutputPaneTest, NextAndPreviousStopAtTheEnds) {
    OutputPane pane("cc");
    pane.SetPatterns("^([^:]+):\\d+", "^[^:]+:(\\d+)");
    pane.Append("start\na.c:1: x\nnoise\nb.c:2: y\nend\n");
    OutputLocation location;
    // Next and Previous step over unreadable lines and stop at either end without wrapping, and
    // CurrentLine stays put when a step fails.
    EXPECT_FALSE(pane.Previous(location)) << "nothing before the first line";
    ASSERT_TRUE(pane.Next(location));
    EXPECT_EQ(location.file, "a.c");
    ASSERT_TRUE(pane.Next(location));
    EXPECT_EQ(location.file, "b.c");
    EXPECT_EQ(pane.CurrentLine(), 3);
    EXPECT_FALSE(pane.Next(location)) << "no wrapping";
    EXPECT_EQ(pane.CurrentLine(), 3);
    ASSERT_TRUE(pane.Previous(location));
    EXPECT_EQ(location.file, "a.c");
    EXPECT_FALSE(pane.Previous(location));
    ASSERT_TRUE(pane.Activate(3, location));
    EXPECT_EQ(pane.CurrentLine(), 3);
}

TEST(OutputPaneTest, ToolRecordsInTheStoreAndTheProjectFile) {
    CToolsCmds tools;
    CToolsCmd cc;
    cc.menu = "&Compile";
    cc.cmd = "cc";
    cc.args = "-c \"%p\" <&>";
    cc.fileRegex = "^([^:]+):";
    cc.lineRegex = ":(\\d+):";
    cc.promptForArgs = true;
    tools.tools = {cc, CToolsCmd{"Make", "make", "", "build", "", "", false, false, false}};
    auto store = Registry::OpenInMemory();
    ASSERT_TRUE(tools.Save(*store, "Tools"));
    CToolsCmds read;
    read.Load(*store, "Tools");
    EXPECT_EQ(read.tools, tools.tools);
    // Saving a shorter list leaves no old entry behind.
    tools.tools.pop_back();
    // Saving a one-entry list after a two-entry one must clear the second entry, or Load would
    // bring it back.
    ASSERT_TRUE(tools.Save(*store, "Tools"));
    read.Load(*store, "Tools");
    EXPECT_EQ(read.tools.size(), 1u);
    // Name drops the menu's `&`.
    EXPECT_EQ(cc.Name(), "Compile");
    EXPECT_EQ(tools.IndexOfCommand(33123), 0);
    EXPECT_EQ(tools.IndexOfCommand(33124), -1);

    // The XML escapes `&`, `"`, `<` and `>`, and the flags cc left at their defaults are written
    // as Yes.
    EXPECT_EQ(tools.ProjectXml(),
              "\t<ToolsCmds>\n\t\t<ToolCmd menu=\"&amp;Compile\" cmd=\"cc\" args=\"-c &quot;%p&quot; "
              "&lt;&amp;&gt;\" "
              "dir=\"\" file-regex=\"^([^:]+):\" line-regex=\":(\\d+):\" use-output-window=\"Yes\" "
              "prompt-for-args=\"Yes\" close-on-exit=\"Yes\" />\n\t</ToolsCmds>\n");
    // Unknown attributes are ignored, and the missing dir stays empty.
    const CToolsCmd back = CToolsCmds::FromProjectAttributes({{"menu", "&Compile"},
                                                              {"cmd", "cc"},
                                                              {"args", "-c \"%p\" <&>"},
                                                              {"file-regex", "^([^:]+):"},
                                                              {"line-regex", ":(\\d+):"},
                                                              {"use-output-window", "Yes"},
                                                              {"prompt-for-args", "Yes"},
                                                              {"close-on-exit", "yes"},
                                                              {"other", "x"}});
    CToolsCmd expected = cc;
    expected.closeOnExit = false; // only "Yes" sets a flag
    EXPECT_EQ(back, expected);

    // Tabs, line ends and apostrophes in a value come back from the file as they were written.
    CToolsCmds spaced;
    spaced.tools = {cc};
    spaced.tools[0].args = "a\tb\r\nit's";
    XmlDocument file;
    ASSERT_TRUE(file.Parse(spaced.ProjectXml()));
    ASSERT_EQ(file.Root()->Children().size(), 1u);
    EXPECT_EQ(CToolsCmds::FromProjectAttributes(file.Root()->Children()[0]->Attributes()).args,
              "a\tb\r\nit's");
}

TEST(OutputPaneTest, EditedToolEntriesAreChecked) {
    ScriptedPrompter prompter;
    prompter.Script(PromptAnswer::Ok);
    prompter.Script(PromptAnswer::No);
    std::vector<CToolsCmd> tools(3);
    tools[0] = CToolsCmd{"&Good", "sh", "", "", "", "", true, false, true};
    tools[2] = CToolsCmd{"&Bad", "korv-no-such-program", "", "", "", "", true, false, true};
    const auto find = [](const std::string& command) { return command == "sh"; };
    // The blank entry is removed with a notice, and the answer No to the missing command makes the
    // review return false.
    EXPECT_FALSE(ReviewToolEntries(tools, find));
    EXPECT_EQ(tools.size(), 2u);
    ASSERT_EQ(prompter.Texts().size(), 2u);
    EXPECT_EQ(prompter.Texts()[0], "Tools entry 2 is blank and will be removed");
    EXPECT_EQ(prompter.Texts()[1],
              "I cannot find the command \"korv-no-such-program\" for the menu entry \"Bad\"."
              "\n\nDo you want to change this?");
    // Ten entries with a missing command are gathered into one prompt cut off with "more...", and
    // answering Yes makes the review return true.
    std::vector<CToolsCmd> many(10, tools[1]);
    prompter.Clear();
    prompter.Script(PromptAnswer::Yes);
    EXPECT_TRUE(ReviewToolEntries(many, find));
    EXPECT_EQ(prompter.Texts()[0].rfind("The following items look kind of funny...\n\nI cannot find", 0), 0u);
    EXPECT_NE(prompter.Texts()[0].find("\nmore...\n\nDo you want to change any them?"), std::string::npos);
}

} // namespace
} // namespace korv
