// The running editor's end of the single-instance channel: listens on its instance socket, reads
// hand-over records as they arrive without blocking the window, passes each command line on and
// answers the second start with the result.
#pragma once

#include "platform/HandOver.h"
#include "platform/LocalChannel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace korv {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Called with each handed-over command line; answers whether it was processed.
    using Handler = std::function<bool(const std::string& commandLine)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    bool Listen(const std::string& folder);
    const std::string& SocketPath() const { return m_server.Path(); }

private:
    struct Connection;
    void AcceptAll();
    void ReadFrom(Connection* connection);
    void Finish(Connection* connection, bool answer, bool reply);

    Handler m_handler;
    LocalServer m_server;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace korv
