#include "app/InstanceServer.h"

#include "platform/Trace.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace korv {

// One second start's connection. Its notifier and timer are its children, so they go with it,
// and every signal connected with the connection as context is cut when it goes.
class InstanceServer::Connection : public QObject {
public:
    Connection(int fd, QObject* parent)
        : QObject(parent), fd(fd), notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
          timer(new QTimer(this)) {
        timer->setSingleShot(true);
    }
    ~Connection() override {
        if (fd >= 0)
            close(fd);
    }

    int fd;
    HandOverReader reader;
    QSocketNotifier* notifier;
    QTimer* timer;
};

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

InstanceServer::~InstanceServer() {
    // The connections are children: they close their sockets as they go.
    m_connections.clear();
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
        const uint64_t id = m_nextId++;
        auto* connection = new Connection(fd, this);
        m_connections[id] = connection;
        connect(connection->notifier, &QSocketNotifier::activated, connection, [this, id] { ReadFrom(id); });
        connect(connection->timer, &QTimer::timeout, connection, [this, id] { Finish(id, false, false); });
        connection->timer->start(m_timeoutMs);
    }
}

void InstanceServer::ReadFrom(uint64_t id) {
    auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    Connection* connection = found->second;
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(connection->fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more later
        if (n <= 0) {
            Finish(id, false, false); // closed before a whole record came
            return;
        }
        switch (connection->reader.Feed(buffer, static_cast<size_t>(n))) {
        case HandOverReader::State::NeedMore:
            continue;
        case HandOverReader::State::Complete: {
            // The record is whole: nothing more is read, and the second start now waits for the
            // answer however long the work takes. The work may ask the user something, so it
            // runs from the event loop, not from inside this notifier's signal.
            connection->notifier->setEnabled(false);
            connection->timer->stop();
            std::string text = connection->reader.CommandLine();
            QMetaObject::invokeMethod(
                this, [this, id, text] { Process(id, text); }, Qt::QueuedConnection);
            return;
        }
        case HandOverReader::State::ForeignId:
        case HandOverReader::State::TooLong:
            Trace("Ignoring a hand-over record with identifier %#x\n", connection->reader.Identifier());
            Finish(id, false, true);
            return;
        }
    }
}

void InstanceServer::Process(uint64_t id, const std::string& commandLine) {
    if (m_connections.find(id) == m_connections.end())
        return;
    QPointer<InstanceServer> self(this);
    auto answered = std::make_shared<bool>(false);
    Reply reply = [self, id, answered](bool processed) {
        if (*answered || !self)
            return;
        *answered = true;
        self->Finish(id, processed, true);
    };
    if (!m_handler) {
        reply(false);
        return;
    }
    m_handler(commandLine, reply);
}

void InstanceServer::Finish(uint64_t id, bool answer, bool reply) {
    auto found = m_connections.find(id);
    if (found == m_connections.end())
        return; // finished already
    Connection* connection = found->second;
    m_connections.erase(found);
    if (reply) {
        char byte = answer ? 1 : 0;
        send(connection->fd, &byte, 1, MSG_NOSIGNAL);
    }
    // Stopped and closed now; the object itself goes once its signals have returned.
    connection->timer->stop();
    connection->notifier->setEnabled(false);
    close(connection->fd);
    connection->fd = -1;
    connection->deleteLater();
}

} // namespace korv
