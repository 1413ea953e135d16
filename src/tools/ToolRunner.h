// Runs one program with its output captured, on a worker thread: standard input from /dev/null,
// standard output and error into one close-on-exec pipe, the environment built from a copy of
// the editor's, idle priority. The output reaches the main thread through an OutputChannel in
// 256-byte reads, UTF-8 sequences kept whole. A stop ends the showing, not the program: the
// rest of its output is read and dropped until it ends by itself.
#pragma once

#include "platform/Dispatcher.h"
#include "tools/OutputChannel.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korv {

struct ToolRunRequest {
    std::string program;           // the program file to run
    std::vector<std::string> argv; // argv[0] as the user named the program, then the arguments
    std::string folder;            // the working folder; "" for the editor's current folder
    std::string commandLine;       // as messages show it
    // Set in the program's environment, each value first expanded ("%NAME%" by the variable's
    // value; a name that is not set stays as written).
    std::vector<std::pair<std::string, std::string>> environment;
};

// "%NAME%" replaced by the value of NAME in `environment` (entries "NAME=value"); a name that is
// not there stays as written, one set to "" expands to nothing.
std::string ExpandEnvironmentValue(const std::string& value, const std::vector<std::string>& environment);

// The elapsed time of "Finished (took %s)": "0.42 s", "1 min 05 s".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

class ToolRunner {
public:
    explicit ToolRunner(Dispatcher& dispatcher = MainDispatcher());
    // Shuts down: see Shutdown.
    ~ToolRunner();
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    // Main thread. Starts a run (false while one is running); the text handler receives the
    // output, the end handler runs once when the run is over, a failed start included. A start
    // failure is also shown in a message box.
    bool Start(ToolRunRequest request, OutputChannel::TextHandler text, OutputChannel::EndHandler end);
    // From Start until its end handler has run.
    bool IsRunning() const { return m_running; }
    bool IsStopping() const { return m_running && m_stop.load(); }
    // "Stopped" is written and the rest of the output dropped; the program runs on to its end.
    void Stop();
    // For quitting: stops, no longer waits for the program (it meets a closed pipe if it writes
    // again), joins the worker, and calls no handler any more.
    void Shutdown();
    // The program's process id while it runs (0 before the start or after the end).
    int ProcessId() const { return m_pid.load(); }

private:
    void Work(ToolRunRequest request, std::shared_ptr<OutputChannel> channel);
    void Wake();

    Dispatcher& m_dispatcher;
    std::thread m_thread;
    std::shared_ptr<OutputChannel> m_channel;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abandon{false};
    std::atomic<int> m_pid{0};
    int m_wake[2] = {-1, -1};
    bool m_running = false;
};

} // namespace korv
