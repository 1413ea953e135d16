/*
 * Implements ToolRunner and its two free helpers. Start, on the main thread, creates a fresh
 * OutputChannel and a worker thread running Work. Work builds the child's environment, spawns the
 * program, forwards pipe reads through the channel, then polls for the child's exit and calls End,
 * whose handler clears m_running. Stop and Shutdown only set atomic flags and write a byte to the
 * m_wake pipe, which breaks the worker out of poll so it sees them. Each Start drains m_wake, so a
 * leftover byte from the previous run does not wake the new worker.
 */
#include "tools/ToolRunner.h"

#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"
#include "tools/ChildSpawn.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korv {
namespace {

constexpr size_t kReadSize = 256;

// Setting fd to -1 after closing makes a second call do nothing.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Matches only the whole name followed by '=', so "PATH" does not match "PATHEXT=..."; the first
// matching entry wins, and names compare case-sensitively.
const std::string* Lookup(const std::vector<std::string>& environment, std::string_view name) {
    for (const std::string& entry : environment)
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            entry.compare(0, name.size(), name) == 0)
            return &entry;
    return nullptr;
}

// Replaces the first entry with this name in place and appends one only when there is none.
void SetVariable(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    for (std::string& entry : environment)
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            entry.compare(0, name.size(), name) == 0) {
            entry = name + "=" + value;
            return;
        }
    environment.push_back(name + "=" + value);
}

// The text is moved into the posted task, so it outlives this call; the box is shown through the
// channel rather than from the worker directly.
void ShowWarning(OutputChannel& channel, std::string text) {
    channel.PostMessage([text = std::move(text)] { CurrentPrompter().Message(text, PromptIcon::Warning); });
}

} // namespace

// With PATH=/bin, "%PATH%:x" gives "/bin:x". With FOO unset, "%FOO%BAR%" keeps "%FOO" and restarts
// at the second '%', so BAR is then looked up between it and the third. A '%' with no partner ends
// the loop, and the rest is copied verbatim.
std::string ExpandEnvironmentValue(const std::string& value, const std::vector<std::string>& environment) {
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
        const size_t open = value.find('%', i);
        if (open == std::string::npos)
            break;
        const size_t close = value.find('%', open + 1);
        if (close == std::string::npos)
            break;
        out.append(value, i, open - i);
        const std::string_view name(value.data() + open + 1, close - open - 1);
        const std::string* entry = name.empty() ? nullptr : Lookup(environment, name);
        if (entry) {
            // Skips the name and its '=' so that only the value is appended.
            out.append(*entry, name.size() + 1);
            i = close + 1;
        } else {
            // Not set: the text stays, and the closing "%" may open the next name.
            out.append(value, open, close - open);
            i = close;
        }
    }
    out.append(value, i);
    return out;
}

// Under a minute, the seconds keep two decimals; beyond that they are truncated to whole seconds.
// Example: 3725.9 s gives whole = 3725, shown as "1 h 02 min 05 s".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (seconds < 60)
        return StrFormat("%.2f s", seconds);
    const long whole = static_cast<long>(seconds);
    if (whole < 3600)
        return StrFormat("%ld min %02ld s", whole / 60, whole % 60);
    return StrFormat("%ld h %02ld min %02ld s", whole / 3600, whole / 60 % 60, whole % 60);
}

ToolRunner::ToolRunner(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {
    // The pipe is non-blocking, so Wake never blocks and the drain loops stop once it is empty. If
    // the pipe cannot be made, both ends stay -1 and the worker polls the output pipe alone, so it
    // sees Stop and Shutdown only when output or a hangup arrives.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

ToolRunner::~ToolRunner() {
    Shutdown();
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
}

void ToolRunner::Wake() {
    if (m_wake[1] >= 0) {
        const char byte = 1;
        // A failed write is ignored: when the pipe is full, a wake-up byte is already waiting.
        [[maybe_unused]] ssize_t written = ::write(m_wake[1], &byte, 1);
    }
}

bool ToolRunner::Start(ToolRunRequest request, OutputChannel::TextHandler text,
                       OutputChannel::EndHandler end) {
    if (m_running)
        return false;
    // Only the end handler clears m_running, so a joinable thread here has already called End.
    // Joining it first keeps two workers from sharing m_wake.
    if (m_thread.joinable())
        m_thread.join(); // the last run is over: its end has been delivered
    char drain[64];
    while (m_wake[0] >= 0 && ::read(m_wake[0], drain, sizeof drain) > 0) {
    }
    m_stop = false;
    m_abandon = false;
    m_running = true;
    // m_running is cleared before the caller's end runs, so IsRunning already answers false inside
    // that handler.
    m_channel = OutputChannel::Create(m_dispatcher, std::move(text), [this, end = std::move(end)] {
        m_running = false;
        if (end)
            end();
    });
    // The worker holds its own shared_ptr to the channel, which keeps the channel alive until Work
    // returns even if a later Start replaces m_channel.
    m_thread = std::thread(&ToolRunner::Work, this, std::move(request), m_channel);
    return true;
}

void ToolRunner::Stop() {
    if (!m_running)
        return;
    m_stop = true;
    Wake();
}

// m_running is cleared here because, after Detach, the end handler that would clear it is no
// longer called. m_abandon makes the worker leave both its read loop and its wait loop, so the
// join does not wait for the program to exit.
void ToolRunner::Shutdown() {
    if (m_channel)
        m_channel->Detach();
    m_stop = true;
    m_abandon = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

void ToolRunner::Work(ToolRunRequest request, std::shared_ptr<OutputChannel> channel) {
    const auto started = std::chrono::steady_clock::now();
    // The environment of the child: a copy of ours with the caller's variables.
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        environment.emplace_back(*entry);
    // Variables are applied in order, each expanded against the environment as changed so far:
    // ("A","x") followed by ("B","%A%y") sets B to "xy".
    for (const auto& [name, value] : request.environment)
        if (!name.empty())
            SetVariable(environment, name, ExpandEnvironmentValue(value, environment));
    // envp points into the strings of environment, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const SpawnedChild child =
        SpawnWithOutputPipe(request.program, request.argv, request.folder, envp.data());
    if (child.failure == SpawnedChild::Failure::Pipe) {
        ShowWarning(*channel, "Couldn't create the ouput pipe");
        channel->End();
        return;
    }
    if (child.failure == SpawnedChild::Failure::Start) {
        // An empty folder means the child was to run in the editor's current folder, so the
        // message names that folder.
        const std::string folder = request.folder.empty() ? CurrentFolder() : request.folder;
        ShowWarning(
            *channel,
            StrFormat("Cannot run the command '%s'.\nIn directory '%s'\nThe error code was 0x%x\n'%s'",
                      request.commandLine.c_str(), folder.c_str(), static_cast<unsigned>(child.error),
                      std::strerror(child.error)));
        channel->End();
        return;
    }
    const pid_t pid = child.pid;
    int pipeFd = child.output;
    // Published for ProcessId, which the main thread may read at any time.
    m_pid = pid;

    // carry holds an unfinished UTF-8 sequence from the end of one read until the next read
    // completes it.
    Utf8Carry carry;
    bool stopShown = false;
    char buffer[kReadSize];
    for (;;) {
        if (m_abandon)
            break;
        if (m_stop && !stopShown) {
            carry.Flush();
            channel->Write("Stopped\r\n", &m_abandon);
            stopShown = true;
        }
        pollfd fds[2] = {{pipeFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A timeout of -1 waits for output, a hangup or a wake byte; an interrupted wait starts
        // again.
        const int ready = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // A wake-up is handled before any output: the pipe is drained and the loop goes round to
        // check m_stop and m_abandon again.
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            continue;
        }
        // POLLHUP and POLLERR also lead to a read, so the end of output shows up as got == 0 or as
        // an error.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::read(pipeFd, buffer, sizeof buffer);
        // errno is saved at once, before any later call can change it.
        const int readError = errno;
        if (got < 0 && readError == EINTR)
            continue;
        if (got > 0) {
            // After a stop, the bytes are still read but not shown, which keeps the pipe from
            // filling up and blocking the program.
            if (!m_stop)
                channel->Write(carry.Take(std::string_view(buffer, static_cast<size_t>(got))), &m_stop);
            continue;
        }
        // got is 0 at end of file and negative on a read error. Either one ends the loop, and a
        // stopped run writes neither closing line.
        if (!m_stop) {
            channel->Write(carry.Flush(), &m_abandon);
            if (got == 0)
                channel->Write(StrFormat("Finished (took %s)\r\n",
                                         ElapsedText(std::chrono::steady_clock::now() - started).c_str()),
                               &m_abandon);
            else
                channel->Write(StrFormat("Error #%d reading pipe.\r\n", readError), &m_abandon);
        }
        break;
    }
    CloseFd(pipeFd);
    // The program ends by itself; when the editor quits it is left to finish on its own.
    for (;;) {
        int status = 0;
        // WNOHANG plus a 20 ms poll on the wake pipe gives a wait that still notices m_abandon.
        // The loop ends once the child is reaped, or when waitpid fails with anything but EINTR.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (m_abandon) {
            Trace("A tool (process %d) still runs as the editor quits\n", static_cast<int>(pid));
            break;
        }
        pollfd wake = {m_wake[0], POLLIN, 0};
        if (::poll(&wake, m_wake[0] >= 0 ? 1 : 0, 20) > 0) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
    }
    // Cleared before End, so ProcessId reads 0 by the time the end handler runs.
    m_pid = 0;
    channel->End();
}

} // namespace korv
