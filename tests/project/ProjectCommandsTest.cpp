// Project commands: the placeholders of the project, the folder a command runs in, its
// variables set only for the program, and a real build whose errors lead back to the source.
#include "project/ProjectCommands.h"
#include "platform/Dispatcher.h"
#include "platform/RegistryTestSupport.h"
#include "project/CProjectDoc.h"
#include "tools/OutputPane.h"
#include "tools/ToolRunner.h"
#include "tools/ToolTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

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
