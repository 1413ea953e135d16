// A tool's arguments: the stored text split into words, placeholders expanded inside each word
// in one pass, the program found through PATH only; and real files whose names are shell code
// reach the program as one argument each and run nothing.
#include "tools/ToolArgs.h"
#include "platform/Paths.h"
#include "tools/ToolRunner.h"
#include "tools/ToolTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {
namespace {

using test::PumpUntil;
using test::WriteFile;

TEST(ToolArgsTest, SplitsByTheShellsQuotingRulesWithoutExpanding) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"  -c  %p ", {"-c", "%p"}},
        {"'a b' \"c d\" e\\ f", {"a b", "c d", "e f"}},
        {"\"say \\\"hi\\\" \\$HOME\" '$(x)' `y`", {"say \"hi\" $HOME", "$(x)", "`y`"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"''", {""}},
        {"'open", {"open"}},
        {"a;b|c&&d > e", {"a;b|c&&d", ">", "e"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArgumentWords(c.text), c.words) << c.text;
}

TEST(ToolArgsTest, PlaceholdersAreReplacedOnceAndInsertedTextIsNotScannedAgain) {
    PlaceholderValues values;
    values.documentPath = "/data/50%compression.txt";
    values.currentFolder = "/work";
    EXPECT_EQ(ExpandPlaceholders("%p", values), "/data/50%compression.txt");
    EXPECT_EQ(ExpandPlaceholders("%n%e in %f from %c", values), "50%compression.txt in /data/ from /work");
    // A document named with placeholder characters does not make the expansion loop.
    values.documentPath = "/tmp/%p%n%P.c";
    EXPECT_EQ(ExpandPlaceholders("[%p]", values), "[/tmp/%p%n%P.c]");
    // Without a document or a project the placeholder stays; %C needs a project.
    PlaceholderValues none;
    none.configuration = "Debug";
    EXPECT_EQ(ExpandPlaceholders("%p %P %N %C %x %", none), "%p %P %N %C %x %");
    none.projectPath = "/src/app.prj";
    EXPECT_EQ(ExpandPlaceholders("%N%E %F %C", none), "app.prj /src Debug");
}

TEST(ToolArgsTest, ProgramsAreFoundThroughAbsolutePathFoldersOnly) {
    ScratchFolder scratch;
    const std::string bin = scratch.File("bin");
    ::mkdir(bin.c_str(), 0700);
    WriteFile(bin + "/korvtool", "#!/bin/sh\n");
    ::chmod((bin + "/korvtool").c_str(), 0755);
    WriteFile(scratch.File("korvlocal"), "#!/bin/sh\n");
    ::chmod(scratch.File("korvlocal").c_str(), 0755);
    WriteFile(bin + "/notexec", "text");

    const std::string saved = CurrentFolder();
    ASSERT_EQ(::chdir(scratch.Path().c_str()), 0);
    EXPECT_EQ(FindProgram("korvtool", "/usr/bin:" + bin, ""), bin + "/korvtool");
    // A program in the current folder is not found through "", "." or a relative entry.
    EXPECT_EQ(FindProgram("korvlocal", "::.:bin:/usr/bin", ""), "");
    EXPECT_EQ(FindProgram("notexec", bin, ""), "");
    // A name with a "/" is the file itself, relative to the tool's folder.
    EXPECT_EQ(FindProgram("./korvlocal", "", scratch.Path()), scratch.Path() + "/./korvlocal");
    EXPECT_EQ(FindProgram("bin/korvtool", "", scratch.Path()), scratch.Path() + "/bin/korvtool");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

// Runs `cat` on the active document through the runner; answers the output.
std::string RunCatOn(const std::string& document, const std::string& folder) {
    PlaceholderValues values;
    values.documentPath = document;
    ToolRunRequest request;
    request.program = FindProgram("cat", "/usr/bin:/bin", folder);
    request.argv = {"cat"};
    for (const std::string& word : BuildArgumentWords("-- %p", values))
        request.argv.push_back(word);
    request.folder = folder;
    QueueDispatcher queue;
    ToolRunner runner(queue);
    std::string output;
    bool ended = false;
    EXPECT_TRUE(runner.Start(
        request, [&](const std::string& text) { output += text; }, [&] { ended = true; }));
    EXPECT_TRUE(PumpUntil(queue, [&] { return ended; }));
    return output;
}

TEST(ToolArgsTest, FileNamesThatAreShellCodeAreOneArgumentAndRunNothing) {
    ScratchFolder scratch;
    ::mkdir(scratch.File("My Docs").c_str(), 0700);
    const std::string names[] = {"a;rm -rf ~.c", "$(touch x).c", "My Docs/a.c", "`touch y`'\".c"};
    for (const std::string& name : names) {
        const std::string path = scratch.File(name);
        WriteFile(path, "contents of " + name + "\n");
        const std::string output = RunCatOn(path, scratch.Path());
        EXPECT_EQ(output.substr(0, output.find("Finished")), "contents of " + name + "\n") << name;
        // The stay-open terminal case hands the words to a shell: quoted, they are the same words.
        const std::string shell = test::CommandOutput(ShellCommandLine({"cat", "--", path}));
        EXPECT_EQ(shell, "contents of " + name + "\n") << name;
    }
    EXPECT_FALSE(FileExists(scratch.File("x")));
    EXPECT_FALSE(FileExists(scratch.File("y")));
    EXPECT_FALSE(FileExists("x"));
}

TEST(ToolArgsTest, ShellQuotingAndTheShownCommandLine) {
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(ShellCommandLine({"a b", ""}), "'a b' ''");
    EXPECT_EQ(DisplayCommandLine({"cc", "-c", "My Docs/a.c"}), "cc -c 'My Docs/a.c'");
    EXPECT_EQ(SplitArgumentWords(DisplayCommandLine({"x", "a;b", "$(c)", "d'e"})),
              (std::vector<std::string>{"x", "a;b", "$(c)", "d'e"}));
}

} // namespace
} // namespace korv
