// The running editor's end of the single-instance channel: listens on its instance socket, reads
// hand-over records as they arrive without blocking the window, passes each command line on
// (from the event loop, never from inside the socket's own handler) and answers the second start
// with the result.
#pragma once

#include "platform/HandOver.h"
#include "platform/LocalChannel.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;

namespace korv {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Sends the answer to the second start: 1 when its command line was processed. Call it once,
    // whenever the outcome is known (before or after the work); it does nothing once the second
    // start or the server is gone.
    using Reply = std::function<void(bool processed)>;
    // Called with each handed-over command line.
    using Handler = std::function<void(const std::string& commandLine, Reply reply)>;

    // A second start that connects but never finishes its record is dropped after this long.
    static constexpr int kDefaultConnectionTimeoutMs = 10000;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    bool Listen(const std::string& folder);
    const std::string& SocketPath() const { return m_server.Path(); }
    void SetConnectionTimeout(int ms) { m_timeoutMs = ms; }
    // Connections still open (read, or waiting for their answer).
    size_t OpenConnections() const { return m_connections.size(); }

private:
    class Connection;
    void AcceptAll();
    void ReadFrom(uint64_t id);
    void Process(uint64_t id, const std::string& commandLine);
    void Finish(uint64_t id, bool answer, bool reply);

    Handler m_handler;
    LocalServer m_server;
    QSocketNotifier* m_notifier = nullptr;
    int m_timeoutMs = kDefaultConnectionTimeoutMs;
    uint64_t m_nextId = 1;
    // Each connection owns its socket, notifier and timer; callbacks find it by its number, so a
    // callback that comes after its connection has finished finds nothing and does nothing.
    std::map<uint64_t, Connection*> m_connections;
};

} // namespace korv
