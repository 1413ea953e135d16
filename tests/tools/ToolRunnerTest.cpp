// The runner with real programs: what a child gets (standard input at its end, its own
// environment, its folder), the texts of a run, UTF-8 kept whole across reads, a stop that lets
// the program finish, the worker held back while the reader is behind, quitting with a program
// that never ends, and a start that fails.
#include "tools/ToolRunner.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "tools/OutputChannel.h"
#include "tools/ToolTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korv {
namespace {

using test::PumpUntil;

struct ToolRun {
    QueueDispatcher queue;
    ToolRunner runner{queue};
    std::string output;
    std::vector<std::string> chunks;
    bool ended = false;

    bool Start(std::vector<std::string> argv, std::string folder = std::string(),
               std::vector<std::pair<std::string, std::string>> environment = {}) {
        ToolRunRequest request;
        request.program = argv[0];
        request.argv = std::move(argv);
        request.folder = std::move(folder);
        request.commandLine = request.program;
        request.environment = std::move(environment);
        return runner.Start(
            request,
            [this](const std::string& text) {
                output += text;
                chunks.push_back(text);
            },
            [this] { ended = true; });
    }
    // A minute: a stopped run still lets its program write out the rest (20 MB in one test),
    // which takes long on a loaded machine.
    bool Finish() {
        return PumpUntil(queue, [this] { return ended; }, std::chrono::seconds(60));
    }
};

TEST(ToolRunnerTest, AProgramGetsNoInputItsOwnEnvironmentAndFolder) {
    ScratchFolder scratch;
    setenv("KORV_TOOL_BASE", "base", 1);
    ToolRun run;
    ASSERT_TRUE(run.Start({"/bin/sh", "-c",
                           "echo out; echo err >&2; read x || echo no-input; pwd; "
                           "echo \"[$KORV_A][$KORV_B][$KORV_C]\"; ls /proc/self/fd | wc -l"},
                          scratch.Path(),
                          {{"KORV_A", "%KORV_TOOL_BASE%-x"},
                           {"KORV_B", "%KORV_NOT_SET%"},
                           {"KORV_C", "a%KORV_EMPTY%b"},
                           {"KORV_EMPTY", ""}}));
    EXPECT_TRUE(run.runner.IsRunning());
    ASSERT_TRUE(run.Finish());
    EXPECT_FALSE(run.runner.IsRunning());
    const std::string& out = run.output;
    EXPECT_NE(out.find("out\n"), std::string::npos) << out;
    EXPECT_NE(out.find("err\n"), std::string::npos) << out;
    EXPECT_NE(out.find("no-input\n"), std::string::npos) << out;
    EXPECT_NE(out.find(scratch.Path() + "\n"), std::string::npos) << out;
    // Values expand against the child's environment as it is built: KORV_EMPTY comes later.
    EXPECT_NE(out.find("[base-x][%KORV_NOT_SET%][a%KORV_EMPTY%b]"), std::string::npos) << out;
    // Standard input, output and error, and the listing's own descriptor: nothing of ours.
    EXPECT_NE(out.find("\n4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Finished (took "), std::string::npos) << out;
    EXPECT_EQ(std::getenv("KORV_A"), nullptr) << "the editor's environment stays its own";
    EXPECT_EQ(ExpandEnvironmentValue("%A%%B%%", {"A=1", "B="}), "1%");
}

TEST(ToolRunnerTest, ACharacterSplitAcrossReadsArrivesWhole) {
    // 255 ASCII bytes, then "é" (two bytes) straddling the 256-byte read, then "€" and more.
    ToolRun run;
    ASSERT_TRUE(run.Start({"/usr/bin/printf", std::string(255, 'a') + "\xC3\xA9" + std::string(253, 'b') +
                                                  "\xE2\x82\xAC" + "z\n"}));
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.output.substr(0, 255 + 2 + 253 + 3 + 2),
              std::string(255, 'a') + "\xC3\xA9" + std::string(253, 'b') + "\xE2\x82\xAC" + "z\n");
    for (const std::string& chunk : run.chunks) {
        Utf8Carry carry;
        EXPECT_EQ(carry.Take(chunk), chunk) << "a chunk ends inside a character";
    }
    Utf8Carry carry;
    EXPECT_EQ(carry.Take("x\xE2\x82"), "x");
    EXPECT_EQ(carry.Take("\xAC"), "\xE2\x82\xAC");
    EXPECT_EQ(carry.Take("\xFF\xC3"), "\xFF");
    EXPECT_EQ(carry.Flush(), "\xC3");
}

TEST(ToolRunnerTest, StoppingDropsTheRestAndLetsTheProgramFinish) {
    ScratchFolder scratch;
    const std::string marker = scratch.File("finished");
    ToolRun run;
    // About 20 MB of output, then a mark that the program ran to its end.
    ASSERT_TRUE(run.Start({"/bin/sh", "-c", "seq 1 3000000; touch \"$0\"", marker}));
    // Nobody reads for a while: the worker waits, and the program waits on the full pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(FileExists(marker));
    ASSERT_TRUE(PumpUntil(run.queue, [&] { return run.output.size() > 1000; }));
    run.runner.Stop();
    EXPECT_TRUE(run.runner.IsStopping());
    ASSERT_TRUE(run.Finish());
    EXPECT_TRUE(FileExists(marker)) << "the program was not killed";
    const size_t stopped = run.output.find("Stopped\r\n");
    ASSERT_NE(stopped, std::string::npos);
    EXPECT_EQ(run.output.size(), stopped + 9) << "nothing is shown after the stop";
    EXPECT_EQ(run.output.find("Finished"), std::string::npos);
    EXPECT_LT(run.output.size(), 8u << 20);
}

TEST(ToolRunnerTest, QuittingWithAProgramThatNeverEndsReturnsAtOnce) {
    int pid = 0;
    {
        ToolRun run;
        ASSERT_TRUE(run.Start({"/usr/bin/yes"}));
        ASSERT_TRUE(PumpUntil(run.queue, [&] { return run.output.size() > 10000; }));
        pid = run.runner.ProcessId();
        ASSERT_GT(pid, 0);
        const auto start = std::chrono::steady_clock::now();
        run.runner.Shutdown();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        run.queue.Drain();
        EXPECT_FALSE(run.ended) << "no handler runs after the shutdown";
    }
    // `yes` meets the closed pipe and ends by itself.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
}

TEST(ToolRunnerTest, AFailedStartIsReportedAndEndsTheRun) {
    ScriptedPrompter prompter;
    ToolRun run;
    ASSERT_TRUE(run.Start({"/nonexistent/korv-tool", "x"}, "/tmp"));
    ASSERT_TRUE(run.Finish());
    ASSERT_EQ(prompter.Requests().size(), 1u);
    EXPECT_EQ(prompter.Requests()[0].text.rfind(
                  "Cannot run the command '/nonexistent/korv-tool'.\nIn directory '/tmp'\n"
                  "The error code was 0x2\n",
                  0),
              0u)
        << prompter.Requests()[0].text;
    EXPECT_EQ(prompter.Requests()[0].icon, PromptIcon::Warning);
    // The runner takes the next run.
    ASSERT_TRUE(run.Start({"/bin/echo", "again"}));
    run.ended = false;
    ASSERT_TRUE(run.Finish());
    EXPECT_NE(run.output.find("again\n"), std::string::npos);
}

TEST(ToolRunnerTest, ALargeBacklogReachesTheWindowInPiecesOfWholeLines) {
    QueueDispatcher queue;
    std::vector<std::string> pieces;
    bool ended = false;
    auto channel = OutputChannel::Create(
        queue, [&](const std::string& text) { pieces.push_back(text); }, [&] { ended = true; });
    std::string written;
    for (int i = 0; written.size() < 300000; ++i)
        written += "line " + std::to_string(i) + " \xC3\xA9\n";
    written += std::string(100000, 'x'); // and a line longer than a piece
    channel->Write(written);
    channel->End();
    EXPECT_EQ(queue.Drain(), static_cast<int>(pieces.size()));
    EXPECT_TRUE(ended);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].size(), OutputChannel::kDeliverLimit);
        if (i + 1 < pieces.size() && joined.size() + pieces[i].size() < 300000)
            EXPECT_EQ(pieces[i].back(), '\n');
        joined += pieces[i];
    }
    EXPECT_EQ(joined, written);
    EXPECT_GT(pieces.size(), 5u);
}

TEST(ToolRunnerTest, ElapsedTimes) {
    using namespace std::chrono;
    EXPECT_EQ(ElapsedText(milliseconds(420)), "0.42 s");
    EXPECT_EQ(ElapsedText(seconds(65)), "1 min 05 s");
    EXPECT_EQ(ElapsedText(seconds(3725)), "1 h 02 min 05 s");
}

} // namespace
} // namespace korv
