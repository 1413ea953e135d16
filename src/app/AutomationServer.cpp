/*
 * Serves automation calls on the D-Bus session bus. Start opens a connection of its own under a
 * fresh name, exports this object's scriptable slots at the automation path and claims the bus
 * name without queueing or replacement. Any step that fails calls Revoke, which the destructor
 * also calls, to undo what was set up. ShowWindow and OpenDocument answer bus calls: they send an
 * error reply when there is no frame or CheckPath refuses the path. Otherwise they post the work
 * to the main dispatcher with a QPointer, so a frame destroyed in the meantime is skipped.
 */
#include "app/AutomationServer.h"

#include "app/MainFrame.h"
#include "platform/ActivationFile.h"
#include "platform/Dispatcher.h"
#include "platform/Paths.h"
#include "platform/Trace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace korv {
namespace {

// Each server has a connection of its own, so that a server made after another (a test's next
// editor) talks to the bus the environment names now.
std::atomic<int> g_connections{0};

} // namespace

AutomationServer::AutomationServer(Target target) : m_target(std::move(target)) {}

AutomationServer::~AutomationServer() {
    Revoke();
}

bool AutomationServer::Start() {
    m_connectionName = QStringLiteral("korvanel-automation-%1").arg(++g_connections);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    // Set before the connected check because connectToBus keeps the named connection even when it
    // fails, and Revoke must disconnect it.
    m_connected = true;
    if (!bus.isConnected()) {
        std::fprintf(stderr, "korvanel: no D-Bus session bus (%s): automation is off\n",
                     bus.lastError().message().toLocal8Bit().constData());
        Revoke();
        return false;
    }
    if (!bus.registerObject(kAutomationObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        std::fprintf(stderr, "korvanel: the automation object could not be put on the session bus: "
                             "automation is off\n");
        Revoke();
        return false;
    }
    // Never taken from its owner, never queued for: a second editor simply runs without it.
    QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(kAutomationBusName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply is a bus error, and any other value means another owner holds the name;
    // either way this editor does not serve.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        Trace("The bus name %s is taken (%s): this editor does not serve automation\n", kAutomationBusName,
              reply.isValid() ? "another editor has it" : reply.error().message().toLocal8Bit().constData());
        Revoke();
        return false;
    }
    // Only a name this server claimed is released by Revoke.
    m_serving = true;
    Trace("Serving automation as %s on the session bus\n", kAutomationBusName);
    return true;
}

void AutomationServer::Revoke() {
    // A second call, such as the destructor's after a failed Start, stops here.
    if (!m_connected)
        return;
    {
        // The local handle is scoped so it is dropped before disconnectFromBus removes the
        // connection.
        QDBusConnection bus(m_connectionName);
        if (m_serving && bus.isConnected())
            bus.unregisterService(kAutomationBusName);
        bus.unregisterObject(kAutomationObjectPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_connected = false;
    m_serving = false;
}

std::string AutomationServer::CheckPath(const std::string& path) {
    if (path.empty())
        return "No file name was given.";
    if (!IsAbsolutePath(path))
        return "\"" + path + "\" is not an absolute path.";
    struct stat info;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "\"" + path + "\" is a folder.";
        if (!S_ISREG(info.st_mode))
            return "\"" + path + "\" is not a regular file.";
        return std::string();
    }
    // errno is saved before IsDirectory or strerror can change it.
    const int error = errno;
    // A missing file passes only when its folder exists. For example, "/tmp/new.c" passes when
    // /tmp exists, while "/nope/new.c" gets the strerror text for ENOENT.
    if (error == ENOENT && IsDirectory(FolderPart(path)))
        return std::string(); // the editor offers to create it
    return "\"" + path + "\": " + std::strerror(error) + ".";
}

void AutomationServer::ShowWindow() {
    CMainFrame* frame = m_target.frame ? m_target.frame() : nullptr;
    if (!frame) {
        sendErrorReply(QDBusError::Failed, "The editor has no main window.");
        return;
    }
    QPointer<CMainFrame> window = frame;
    // The bus call returns at once; raising the window happens later, when the dispatcher runs the
    // posted task.
    MainDispatcher().Post([window] {
        if (window)
            window->BringToFront();
    });
}

void AutomationServer::OpenDocument(const QString& pszFilename, int nLine) {
    CMainFrame* frame = m_target.frame ? m_target.frame() : nullptr;
    if (!frame) {
        sendErrorReply(QDBusError::Failed, "The editor has no main window.");
        return;
    }
    // The bus carries UTF-8; the file system takes the same bytes.
    const std::string path = pszFilename.toStdString();
    const std::string refused = CheckPath(path);
    if (!refused.empty()) {
        sendErrorReply(QDBusError::InvalidArgs, QString::fromStdString(refused));
        return;
    }
    // Line numbers are passed on unchecked, so zero or negative values reach OpenDocumentAtLine as
    // given.
    Trace("Automation: open %s at line %d\n", path.c_str(), nLine);
    QPointer<CMainFrame> window = frame;
    MainDispatcher().Post([window, path, nLine] {
        if (window)
            window->OpenDocumentAtLine(path, nLine);
    });
}

} // namespace korv
