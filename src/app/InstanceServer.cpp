#include "app/InstanceServer.h"

#include "platform/Trace.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace korv {

// A second start that connects but never finishes its record is dropped after this long.
constexpr int kConnectionTimeoutMs = 10000;

struct InstanceServer::Connection {
    int fd = -1;
    HandOverReader reader;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timer;
};

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

InstanceServer::~InstanceServer() {
    for (auto& connection : m_connections)
        close(connection->fd);
}

bool InstanceServer::Listen(const std::string& folder) {
    if (!m_server.Listen(folder))
        return false;
    m_notifier = new QSocketNotifier(m_server.Fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceServer::AcceptAll);
    Trace("Listening for second starts on '%s'\n", m_server.Path().c_str());
    return true;
}

void InstanceServer::AcceptAll() {
    for (int fd; (fd = m_server.Accept()) >= 0;) {
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        raw->fd = fd;
        raw->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(raw->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { ReadFrom(raw); });
        raw->timer = std::make_unique<QTimer>();
        raw->timer->setSingleShot(true);
        connect(raw->timer.get(), &QTimer::timeout, this, [this, raw] { Finish(raw, false, false); });
        raw->timer->start(kConnectionTimeoutMs);
        m_connections.push_back(std::move(connection));
    }
}

void InstanceServer::ReadFrom(Connection* connection) {
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(connection->fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more later
        if (n <= 0) {
            Finish(connection, false, false); // closed before a whole record came
            return;
        }
        switch (connection->reader.Feed(buffer, static_cast<size_t>(n))) {
        case HandOverReader::State::NeedMore:
            continue;
        case HandOverReader::State::Complete: {
            // Processing may open dialogs (and so run events): stop listening to this one first.
            connection->notifier->setEnabled(false);
            connection->timer->stop();
            std::string text = connection->reader.CommandLine();
            bool processed = m_handler ? m_handler(text) : false;
            Finish(connection, processed, true);
            return;
        }
        case HandOverReader::State::ForeignId:
        case HandOverReader::State::TooLong:
            Trace("Ignoring a hand-over record with identifier %#x\n", connection->reader.Identifier());
            Finish(connection, false, true);
            return;
        }
    }
}

void InstanceServer::Finish(Connection* connection, bool answer, bool reply) {
    if (reply) {
        char byte = answer ? 1 : 0;
        send(connection->fd, &byte, 1, MSG_NOSIGNAL);
    }
    connection->notifier->setEnabled(false);
    close(connection->fd);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == connection) {
            // Deleting the notifier or timer from inside its own signal is not allowed: later.
            (*it)->notifier.release()->deleteLater();
            (*it)->timer.release()->deleteLater();
            m_connections.erase(it);
            break;
        }
    }
}

} // namespace korv
