// Project commands: the placeholders of the project, the folder a command runs in, its
// variables set only for the program, and a real build whose errors lead back to the source.
#include "project/ProjectCommands.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "platform/RegistryTestSupport.h"
#include "project/CProjectDoc.h"
#include "tools/OutputPane.h"
#include "tools/ToolRunner.h"
#include "tools/ToolTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korv {
namespace {

ProjectRunContext DemoContext() {
    ProjectRunContext context;
    context.projectPath = "/home/u/Demo/Demo.prj";
    context.configuration = "Win32 Debug";
    context.currentFolder = "/home/u";
    context.searchPath = "/bin:/usr/bin";
    return context;
}

TEST(ProjectCommandsTest, TheDefaultCommandsExpandTheProjectPlaceholders) {
    CToolsCmd build = DefaultProjectCommands()[1];
    build.cmd = "true"; // the command line is the point, not the program
    ToolRunRequest request;
    std::string error;
    ASSERT_TRUE(MakeProjectRunRequest(build, DemoContext(), request, error));
    EXPECT_EQ(request.argv,
              (std::vector<std::string>{"true", "/nologo", "/f", "Demo.mak", "CFG=Demo - Win32 Debug"}));
    EXPECT_EQ(request.folder, "/home/u/Demo");

    // Without a text document "%f" and "%n" stay as written.
    CToolsCmd compile = DefaultProjectCommands()[0];
    compile.cmd = "true";
    ASSERT_TRUE(MakeProjectRunRequest(compile, DemoContext(), request, error));
    EXPECT_EQ(request.argv, (std::vector<std::string>{"true", "%f", "%n", "CFG=Demo - Win32 Debug"}));

    // A relative folder lies below the project's; without a project the current folder is used.
    compile.dir = "build";
    ASSERT_TRUE(MakeProjectRunRequest(compile, DemoContext(), request, error));
    EXPECT_EQ(request.folder, "/home/u/Demo/build");
    ProjectRunContext none = DemoContext();
    none.projectPath.clear();
    compile.dir.clear();
    ASSERT_TRUE(MakeProjectRunRequest(compile, none, request, error));
    EXPECT_EQ(request.folder, "/home/u");
    EXPECT_EQ(request.argv.back(), "CFG=%N - %C");

    compile.cmd = "korv-no-such-compiler";
    EXPECT_FALSE(MakeProjectRunRequest(compile, DemoContext(), request, error));
    EXPECT_EQ(error, "korv-no-such-compiler");
}

TEST(ProjectCommandsTest, ConfigurationsChosenByName) {
    CProjectDoc doc;
    EXPECT_EQ(doc.configurations, (std::vector<std::string>{"Win32 Debug", "Win32 Release"}));
    EXPECT_EQ(doc.activeConfiguration, "");
    doc.SetActiveConfiguration("Win32 Release");
    EXPECT_EQ(doc.activeConfiguration, "Win32 Release");
    EXPECT_TRUE(doc.IsModified());
    doc.SetActiveConfiguration("Nowhere");
    EXPECT_EQ(doc.activeConfiguration, "");
}

TEST(ProjectCommandsTest, TheCheckNamesMissingProgramsNineDeep) {
    ScratchFolder scratch;
    test::WriteFile(scratch.File("build.sh"), "#!/bin/sh\n");
    ::chmod(scratch.File("build.sh").c_str(), 0755);
    // Found: a bare name on the path (blanks around it trimmed), a relative one in the project's
    // folder; an empty program is not checked at all.
    std::vector<CToolsCmd> commands(3);
    commands[0].cmd = "  sh ";
    commands[1].cmd = "./build.sh";
    commands[2].cmd = "";
    EXPECT_EQ(CheckProjectCommands(commands, "/bin:/usr/bin", scratch.Path()).count, 0);
    {
        ScriptedPrompter prompter;
        EXPECT_FALSE(AskToChangeCommands("Demo", {}));
        EXPECT_TRUE(prompter.Texts().empty());
    }

    CToolsCmd missing;
    missing.menu = "&Build";
    missing.cmd = " korv-no-such-make ";
    const CommandCheck one = CheckProjectCommands({missing}, "/bin:/usr/bin", scratch.Path());
    EXPECT_EQ(one.count, 1);
    ScriptedPrompter prompter;
    prompter.Script(PromptAnswer::Yes);
    EXPECT_TRUE(AskToChangeCommands("Demo", one));
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Requests()[0].caption, "Project 'Demo'");
    EXPECT_EQ(prompter.Requests()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompter.Texts()[0], "I cannot find the command \"korv-no-such-make\" for the menu entry "
                                   "\"&Build\".\n\nDo you want to change this?");

    // Eleven: nine lines, then "more..." once.
    const CommandCheck eleven =
        CheckProjectCommands(std::vector<CToolsCmd>(11, missing), "/bin:/usr/bin", scratch.Path());
    EXPECT_EQ(eleven.count, 11);
    std::string lines;
    for (int i = 0; i < 9; ++i)
        lines += std::string(i ? "\n" : "") +
                 "I cannot find the command \"korv-no-such-make\" for the menu entry \"&Build\".";
    EXPECT_EQ(eleven.lines, lines + "\nmore...");
    prompter.Script(PromptAnswer::No);
    EXPECT_FALSE(AskToChangeCommands("Demo", eleven));
    EXPECT_EQ(prompter.Texts().back(), "The following items look kind of funny...\n\n" + lines +
                                           "\nmore...\n\nDo you want to change any them?");
}

// make and the C compiler build a project with an error; its variables reach the program and
// not the editor, and the error line leads back to the source file and line.
TEST(ProjectCommandsTest, AMakeBuildRunsThroughTheToolRunnerAndItsErrorsLeadToTheSource) {
    ScratchFolder scratch;
    test::WriteFile(scratch.File("Makefile"), "all:\n\t@echo \"flags: $$KORV_PROJECT_FLAGS\"\n"
                                              "\t$(CC) -c -o main.o main.c\n");
    test::WriteFile(scratch.File("main.c"), "int main(void)\n{\n    return undeclared_name;\n}\n");
    const std::string projectPath = scratch.File("Demo.prj");
    CProjectDoc doc;
    doc.InitNew(projectPath);
    doc.environment["KORV_PROJECT_FLAGS"] = "-O2 %KORV_TEST_BASE%";
    setenv("KORV_TEST_BASE", "base", 1);
    unsetenv("KORV_PROJECT_FLAGS");
    CToolsCmd make{"&Make", "make", "CC=cc all", "", "^([^:]+):\\d+", "^[^:]+:(\\d+)", true, false, true};
    doc.commands = {make};

    ProjectRunContext context = DemoContext();
    context.projectPath = projectPath;
    context.environment = doc.environment;
    context.searchPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ToolRunRequest request;
    std::string error;
    ASSERT_TRUE(MakeProjectRunRequest(doc.commands[0], context, request, error)) << error;

    QueueDispatcher queue;
    ToolRunner runner(queue);
    OutputPane pane("Make");
    pane.SetPatterns(make.fileRegex, make.lineRegex);
    pane.SetFolder(request.folder);
    bool ended = false;
    ASSERT_TRUE(runner.Start(
        request, [&](const std::string& text) { pane.Append(text); }, [&] { ended = true; }));
    ASSERT_TRUE(test::PumpUntil(queue, [&] { return ended; }));
    EXPECT_EQ(std::getenv("KORV_PROJECT_FLAGS"), nullptr);

    bool sawFlags = false;
    for (size_t i = 0; i < pane.LineCount(); ++i)
        sawFlags = sawFlags || pane.Line(i).find("flags: -O2 base") != std::string::npos;
    EXPECT_TRUE(sawFlags);
    OutputLocation location;
    ASSERT_TRUE(pane.Next(location));
    EXPECT_EQ(location.file, scratch.File("main.c"));
    EXPECT_EQ(location.line, 3);
}

} // namespace
} // namespace korv
