// The editor's automation object `IKorvanel` on the D-Bus session bus: ShowWindow and
// OpenDocument, checked on the call and then posted to the main window, so that the caller
// never waits for the editor (or for a question the editor asks).
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace korv {

class CMainFrame;

class AutomationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Korvanel.IKorvanel")
public:
    // What a call asks of the main window; run later from the event loop.
    struct Target {
        std::function<CMainFrame*()> frame;
    };
    explicit AutomationServer(Target target);
    ~AutomationServer() override;

    // Connects to the session bus and asks for the well-known name without taking it from its
    // owner. False when there is no bus (said once on standard error) or the name is taken
    // (another editor serves automation); the editor runs on without it either way.
    bool Start();
    bool Serving() const { return m_serving; }
    // Gives up the name and the object (at shutdown).
    void Revoke();

    // The checks of OpenDocument: empty when the path may be opened, else why not. A missing
    // file in an existing folder passes (the editor asks whether to create it).
    static std::string CheckPath(const std::string& path);

public slots:
    // Raises and activates the main window.
    Q_SCRIPTABLE void ShowWindow();
    // Opens the file (an absolute path) at the line, counted from 1 and clamped to the document.
    Q_SCRIPTABLE void OpenDocument(const QString& pszFilename, int nLine);

private:
    Target m_target;
    QString m_connectionName;
    bool m_connected = false;
    bool m_serving = false;
};

} // namespace korv
