// One update of a project's tags on a worker thread: the generator run (when regenerating) in the
// project folder at idle priority, standard input /dev/null, its output in a close-on-exec pipe
// and its exit status checked; then the tags file read into a new database, handed to the main
// thread with the project's id. A stop ends the generator and drops the result.
#pragma once

#include "platform/Dispatcher.h"
#include "tags/TagsFileReader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korv {

struct TagsUpdateRequest {
    uint64_t projectId = 0;
    std::string folder;            // the project folder: the generator runs here, "tags" is read here
    bool regenerate = true;        // false: only read the tags file that is there
    std::string program;           // the program file (found through PATH); "" when not found
    std::vector<std::string> argv; // argv[0] as the settings name the program, then the arguments
    std::string commandLine;       // as messages show it
    TagLanguageMap languages;
    std::string dumpPath; // "" for no dump (tracing off)
};

struct TagsUpdateResult {
    uint64_t projectId = 0;
    std::unique_ptr<TagsDatabase> database; // nullptr: nothing new (failure, or no tags file)
    std::string error;                      // the failure to report; "" for none
    double readSeconds = 0;                 // reading the tags file
};

// The text of a generator that could not start.
std::string TagsCannotRunText(const std::string& commandLine, const std::string& folder, int error);

class TagsUpdater {
public:
    using DoneHandler = std::function<void(TagsUpdateResult)>;
    explicit TagsUpdater(Dispatcher& dispatcher = MainDispatcher());
    // Shuts down: see Shutdown.
    ~TagsUpdater();
    TagsUpdater(const TagsUpdater&) = delete;
    TagsUpdater& operator=(const TagsUpdater&) = delete;

    // Main thread. The running flag is set here, before the thread starts; false (nothing
    // started) while an update runs. `done` runs on the main thread once the update is over,
    // unless the updater was stopped first.
    bool Start(TagsUpdateRequest request, DoneHandler done);
    bool IsRunning() const { return m_running; }
    // Ends the generator, drops the result and joins the worker; `done` is not called.
    void Shutdown();
    // The generator's process id while it runs, else 0.
    int ProcessId() const { return m_state ? m_state->pid.load() : 0; }

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<int> pid{0};
        int wake[2] = {-1, -1};
        ~State();
    };
    static void Work(std::shared_ptr<State> state, TagsUpdateRequest request, Dispatcher& dispatcher,
                     std::function<void(TagsUpdateResult)> finish);

    Dispatcher& m_dispatcher;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    bool m_running = false;
};

} // namespace korv
