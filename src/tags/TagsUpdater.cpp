/*
 * Runs one tags update on a worker thread. When asked, the generator is spawned in the project
 * folder; its output is read through a pipe and its exit status is checked. Then the folder's tags
 * file is read into a database that is posted back to the main thread. Start creates a fresh State
 * shared by the updater and the worker, holding the stop flag, the generator's pid and a
 * non-blocking wake pipe. Shutdown sets the flag and writes a wake byte so a worker blocked in
 * poll looks at it, then joins the worker.
 */
#include "tags/TagsUpdater.h"

#include "platform/Format.h"
#include "platform/Stopwatch.h"
#include "platform/Trace.h"
#include "tools/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korv {

namespace {

// Resets to -1 after closing, so a second call on the same descriptor does nothing.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits for the generator; a stop ends it first (SIGTERM, then SIGKILL after a second, so a
// generator that ignores the first never holds up closing). Answers the wait status, or -1 when
// stopped.
int WaitForGenerator(pid_t pid, const std::atomic<bool>& stop, int wake) {
    // Polls waitpid every 20 ms at most instead of blocking, so a stop can arrive mid-wait. The 50
    // rounds after SIGTERM make about one second, or less when wake bytes cut polls short.
    int waitedAfterKill = 0;
    bool killed = false;
    for (;;) {
        if (stop && !killed) {
            ::kill(pid, SIGTERM);
            killed = true;
        } else if (killed && ++waitedAfterKill == 50) {
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return killed ? -1 : status;
        if (done < 0 && errno != EINTR)
            return killed ? -1 : status;
        pollfd fd = {wake, POLLIN, 0};
        // Draining the wake pipe keeps poll from returning at once on every later round.
        if (::poll(&fd, 1, 20) > 0) {
            char drain[64];
            while (::read(wake, drain, sizeof drain) > 0) {
            }
        }
    }
}

// The generator's last words, for the failure message.
std::string Tail(const std::string& output) {
    // Keeps the last 400 characters with "..." in front: 1000 bytes of output give "..." plus the
    // last 400, minus trailing line ends.
    std::string tail = output.size() > 400 ? "..." + output.substr(output.size() - 400) : output;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    return tail;
}

// Runs the generator to its end. Answers "" when it exited with status 0, else the failure; sets
// `stopped` when a stop ended it.
std::string RunGenerator(const TagsUpdateRequest& request, const std::atomic<bool>& stop,
                         std::atomic<int>& pidOut, int wake, bool& stopped) {
    // An empty program means the PATH search found nothing, and this is reported like a start that
    // failed with ENOENT.
    if (request.program.empty())
        return TagsCannotRunText(request.commandLine, request.folder, ENOENT);
    const SpawnedChild child = SpawnWithOutputPipe(request.program, request.argv, request.folder);
    if (child.failure == SpawnedChild::Failure::Pipe)
        return "Couldn't create the ouput pipe to update tags";
    if (child.failure == SpawnedChild::Failure::Start)
        return TagsCannotRunText(request.commandLine, request.folder, child.error);
    const pid_t pid = child.pid;
    int pipeFd = child.output;
    // Published for ProcessId while the generator runs, and reset to 0 once it has been reaped.
    pidOut = pid;

    // The output is not shown; only its end is kept for a failure message.
    std::string output;
    char buffer[4096];
    while (!stop) {
        pollfd fds[2] = {{pipeFd, POLLIN, 0}, {wake, POLLIN, 0}};
        // Blocks until output or a wake byte arrives; when wake is -1, poll ignores that entry.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The wake entry is checked before reading, so a stop is seen even when output is also
        // pending.
        if (fds[1].revents & POLLIN)
            continue; // the stop flag is looked at again
        const ssize_t got = ::read(pipeFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file or a read error ends the reading; the wait below decides the outcome.
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
        // Bounds memory: past 8192 bytes only the last 4096 are kept, which is more than the 400
        // that Tail shows.
        if (output.size() > 8192)
            output.erase(0, output.size() - 4096);
    }
    CloseFd(pipeFd);
    const int status = WaitForGenerator(pid, stop, wake);
    pidOut = 0;
    if (status < 0 || stop) {
        stopped = true;
        return "";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    // A process that neither exited nor was killed by a signal is reported as signal 0.
    std::string how = WIFEXITED(status) ? StrFormat("exit status %d", WEXITSTATUS(status))
                                        : StrFormat("signal %d", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::string text =
        StrFormat("The tags were not updated: the command '%s' failed (%s).\nIn directory '%s'",
                  request.commandLine.c_str(), how.c_str(), request.folder.c_str());
    const std::string tail = Tail(output);
    if (!tail.empty())
        text += "\n\n" + tail;
    return text;
}

void WriteDump(const std::string& path, const TagsDatabase& db) {
    // O_TRUNC replaces an earlier dump, O_NOFOLLOW refuses a symbolic link at the path, and 0600
    // limits a new file to its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return; // a dump that cannot be written is skipped
    const std::string text = db.Dump();
    size_t done = 0;
    // Loops because write may put fewer bytes than asked.
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    ::close(fd);
}

} // namespace

std::string TagsCannotRunText(const std::string& commandLine, const std::string& folder, int error) {
    return StrFormat("Cannot run the command '%s'.\nIn directory '%s'\nThe error code was 0x%x\n'%s'",
                     commandLine.c_str(), folder.c_str(), static_cast<unsigned>(error), std::strerror(error));
}

TagsUpdater::State::~State() {
    CloseFd(wake[0]);
    CloseFd(wake[1]);
}

TagsUpdater::TagsUpdater(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}

TagsUpdater::~TagsUpdater() {
    Shutdown();
}

bool TagsUpdater::Start(TagsUpdateRequest request, DoneHandler done) {
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    // A new State clears the stop flag that an earlier Shutdown left set.
    m_state = std::make_shared<State>();
    // If the wake pipe cannot be made, both ends stay -1: Shutdown then writes nothing, and the
    // worker polls only the output pipe.
    if (::pipe2(m_state->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_state->wake[0] = m_state->wake[1] = -1;
    }
    // Set before the thread starts so IsRunning is true at once, which TagsManager's same-folder
    // check relies on.
    m_running = true;
    std::shared_ptr<State> state = m_state;
    // The end runs on the main thread; after a stop it does nothing, the updater may be gone.
    auto finish = [this, state, done = std::move(done)](TagsUpdateResult result) mutable {
        if (state->stop)
            return;
        m_running = false;
        if (done)
            done(std::move(result));
    };
    m_thread =
        std::thread(&TagsUpdater::Work, state, std::move(request), std::ref(m_dispatcher), std::move(finish));
    return true;
}

// Works before any Start and when called repeatedly: with no State, it only joins and clears the
// running flag.
void TagsUpdater::Shutdown() {
    if (m_state) {
        m_state->stop = true;
        if (m_state->wake[1] >= 0) {
            // The pipe is non-blocking, so this write cannot hang even if earlier bytes were never
            // drained.
            const char byte = 1;
            [[maybe_unused]] const ssize_t put = ::write(m_state->wake[1], &byte, 1);
        }
    }
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

void TagsUpdater::Work(std::shared_ptr<State> state, TagsUpdateRequest request, Dispatcher& dispatcher,
                       std::function<void(TagsUpdateResult)> finish) {
    // The reading is as idle as the generator: the editor's own threads come first.
    ::setpriority(PRIO_PROCESS, 0, 19);
    TagsUpdateResult result;
    result.projectId = request.projectId;
    bool stopped = false;
    // When only reading, error stays empty and the tags file is read straight away.
    if (request.regenerate)
        result.error = RunGenerator(request, state->stop, state->pid, state->wake[0], stopped);
    if (stopped || state->stop)
        return;
    if (result.error.empty()) {
        // Folder plus "/tags": "/p" gives "/p/tags" and "/" gives "/tags".
        std::string path = request.folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += "tags";
        Stopwatch watch;
        result.database = ReadTagsFile(path, request.languages);
        result.readSeconds = watch.Seconds();
        if (result.database) {
            Trace("Read %zu tags in %g secs\n", result.database->Size(), result.readSeconds);
            if (!request.dumpPath.empty())
                WriteDump(request.dumpPath, *result.database);
        }
    }
    // Checked again because reading a large tags file takes time, and a stop may have come
    // meanwhile.
    if (state->stop)
        return;
    // The move-only result travels in a shared_ptr, so the posted lambda holds no move-only
    // capture.
    auto shared = std::make_shared<TagsUpdateResult>(std::move(result));
    dispatcher.Post([finish = std::move(finish), shared]() mutable { finish(std::move(*shared)); });
}

} // namespace korv
