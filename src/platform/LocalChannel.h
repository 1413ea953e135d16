// The per-user local sockets through which a second start finds the running editor and hands it
// its command line. Each editor listens on "instance-<pid>.sock" in the runtime folder; a second
// start connects to one that answers and sends the hand-over record.
#pragma once

#include <string>
#include <vector>

namespace korv {

// The listening side, owned by the main window's owner. The socket file goes when it is closed.
class LocalServer {
public:
    LocalServer() = default;
    ~LocalServer() { Close(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    bool Listen(const std::string& folder);
    void Close();
    // Non-blocking; the listening socket reports readiness when a second start connects.
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // A connection made non-blocking and close-on-exec, or -1 when none is waiting.
    int Accept();

private:
    int m_fd = -1;
    std::string m_path;
};

// The sockets of editors that answer, in folder order; sockets left by editors that are gone
// are removed on the way.
std::vector<std::string> FindRunningEditors(const std::string& folder);

// Sends the hand-over record to the editor at `socketPath` and waits up to `waitMs` for its
// answer. Answers whether the record was delivered; `processed` receives the editor's answer and
// `answered` whether one came in time.
bool SendHandOver(const std::string& socketPath, const std::string& commandLine, int waitMs,
                  bool* processed = nullptr, bool* answered = nullptr);

} // namespace korv
