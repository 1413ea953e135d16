/*
 * Unit tests for the platform layer: string formatting and digit grouping, scripted prompts that
 * stack and restore, a queue dispatcher fed from another thread, path splitting and normalising, a
 * trace file switched on by an environment variable, and a sound player that counts plays. Each
 * test builds its own objects. The exception is the trace test, which changes the process
 * environment and resets trace state around its work.
 */
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Sound.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace korv {
namespace {

TEST(Format, FillsLongAndShortTexts) {
    EXPECT_EQ(StrFormat("Read %d syntax files in %g secs\n", 3, 0.25), "Read 3 syntax files in 0.25 secs\n");
    // A 1000-character argument checks that output of that length comes back whole.
    std::string big(1000, 'x');
    EXPECT_EQ(StrFormat("[%s]", big.c_str()), "[" + big + "]");
}

TEST(Format, GroupsDigits) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(GroupDigits(value), text) << value;
}

TEST(Prompter, ScriptedAnswersThenDefaultsAndRestoresPrevious) {
    ScriptedPrompter outer;
    {
        // While in scope the inner prompter is what CurrentPrompter returns; when it is destroyed,
        // outer is current again, as checked after the block.
        ScriptedPrompter inner;
        inner.Script(PromptAnswer::No);
        PromptRequest request;
        request.text = "Save changes?";
        request.buttons = PromptButtons::YesNoCancel;
        // Index 2 of YesNoCancel is Cancel, which is what the second Ask returns once the single
        // scripted No is used up.
        request.defaultButton = 2;
        EXPECT_EQ(CurrentPrompter().Ask(request), PromptAnswer::No);
        EXPECT_EQ(CurrentPrompter().Ask(request), PromptAnswer::Cancel); // script exhausted: default
        // Texts records every question asked, including the one answered by default.
        EXPECT_EQ(inner.Texts(), (std::vector<std::string>{"Save changes?", "Save changes?"}));
    }
    EXPECT_EQ(&CurrentPrompter(), &outer);
}

TEST(Prompter, DefaultButtonOutOfRangeTakesTheFirst) {
    PromptRequest request;
    request.buttons = PromptButtons::RetryCancel;
    // RetryCancel has two buttons, so 7 is out of range and the answer falls back to index 0,
    // Retry.
    request.defaultButton = 7;
    EXPECT_EQ(request.DefaultAnswer(), PromptAnswer::Retry);
}

TEST(Dispatcher, RunsWorkPostedFromOtherThreadsInOrder) {
    QueueDispatcher queue;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            queue.Post([&seen, i] { seen.push_back(i); });
    });
    // Joining first means all 100 posts are queued before Drain starts.
    worker.join();
    // Work posted while draining runs in the same Drain: the 100 jobs, this outer job and its
    // inner job give 102. Only 101 of them push to seen.
    queue.Post([&] { queue.Post([&] { seen.push_back(-1); }); });
    EXPECT_EQ(queue.Drain(), 102);
    ASSERT_EQ(seen.size(), 101u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[99], 99);
    EXPECT_EQ(seen[100], -1);
}

TEST(Paths, SplitsNamesAndExtensions) {
    struct Case {
        const char* path;
        const char* name;
        const char* extOrName;
        const char* ext;
    };
    // Only '/' separates folders, so a backslash path is one whole name. A name without a dot is
    // its own ExtensionOrName but has an empty Extension, and only the last dot counts.
    const Case cases[] = {
        {"/src/main.c", "main.c", ".c", ".c"},
        {"Makefile", "Makefile", "Makefile", ""},
        {"/a.b/Makefile", "Makefile", "Makefile", ""},
        {"C:\\x\\y.TXT", "C:\\x\\y.TXT", ".TXT", ".TXT"}, // "\\" and ":" are part of a name here
        {"dir/a:b.c", "a:b.c", ".c", ".c"},
        {"archive.tar.gz", "archive.tar.gz", ".gz", ".gz"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(ExtensionOrName(c.path), c.extOrName) << c.path;
        EXPECT_EQ(Extension(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(FolderPart("/src/main.c"), "/src");
    EXPECT_EQ(FolderPart("/main.c"), "/");
    // Normalising drops '.', resolves '..' and collapses doubled slashes; a '..' above the root
    // stays at '/'.
    EXPECT_EQ(AbsolutePath("/a/./b/../c//d"), "/a/c/d");
    EXPECT_EQ(AbsolutePath("/.."), "/");
    EXPECT_TRUE(IsAbsolutePath(AbsolutePath("rel/x")));
}

TEST(Trace, WritesOnlyWhenNamed) {
    std::string file = TempFolder() + "/korv-trace-" + std::to_string(getpid()) + ".txt";
    // With the variable unset, TraceReset leaves tracing off and the first Trace writes nothing.
    unsetenv("KORVANEL_TRACE");
    TraceReset();
    Trace("nothing %d\n", 1);
    EXPECT_FALSE(TraceEnabled());
    setenv("KORVANEL_TRACE", file.c_str(), 1);
    // The reset follows setenv, and the Trace after it writes to the named file.
    TraceReset();
    Trace("Read %d syntax files in %g secs\n", 2, 0.5);
    // The second reset comes before the file is read back, and only the line written while the
    // variable was set is expected in it.
    TraceReset();
    unsetenv("KORVANEL_TRACE");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Read 2 syntax files in 0.5 secs\n");
    std::remove(file.c_str());
}

TEST(Sound, CountsRefusals) {
    // Once the counting player is constructed, the free PlaySound call reaches it.
    CountingSoundPlayer player;
    PlaySound(SoundId::Refusal);
    EXPECT_EQ(player.Count(), 1);
}

} // namespace
} // namespace korv
