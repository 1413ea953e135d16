// For the tests of automation: a D-Bus session bus of the test program's own, and running a
// program to its end while the test's events run (so that an editor in the test answers it).
#pragma once

#include "support/QtEnvironment.h"

#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace korv::test {

// The trace of the editors the bus starts.
inline std::string ActivatedTrace() {
    return QtEnvironment::Scratch().File("activated-trace.txt");
}

// One dbus-daemon for the test program, listening in the scratch folder and finding activation
// files in the scratch data folder; the editors it starts draw off screen and trace to
// ActivatedTrace(). It is stopped when the program ends.
inline bool StartTestBus() {
    static qint64 pid = 0;
    if (pid != 0)
        return true;
    const std::string socket = QtEnvironment::Scratch().File("session-bus");
    QProcess daemon;
    daemon.setProgram("dbus-daemon");
    daemon.setArguments(
        {"--session", "--nofork", "--nopidfile", QString::fromStdString("--address=unix:path=" + socket)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVANEL_TRACE", QString::fromStdString(ActivatedTrace()));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    daemon.setProcessEnvironment(environment);
    if (!daemon.startDetached(&pid))
        return false;
    std::atexit([] { ::kill(static_cast<pid_t>(pid), SIGTERM); });
    struct stat info;
    if (!QTest::qWaitFor([&] { return ::stat(socket.c_str(), &info) == 0; }, 20000))
        return false;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    return true;
}

struct Outcome {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs a program to its end (at most two minutes) while this program's events run.
inline Outcome RunToEnd(const std::string& program, const QStringList& args,
                        const std::function<void(QProcessEnvironment&)>& more = nullptr) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    if (more)
        more(environment);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(QtEnvironment::Scratch().Path()));
    process.start(QString::fromStdString(program), args);
    Outcome outcome;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.output = process.readAllStandardOutput().toStdString();
    outcome.errors = process.readAllStandardError().toStdString();
    return outcome;
}

} // namespace korv::test
