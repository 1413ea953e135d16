// korvanel-remote: opens a file at a line in the running editor through its automation object
// on the D-Bus session bus, starting the editor when it is registered and not running.
//   korvanel-remote FILE[:LINE]   raise the editor and open FILE at LINE (1 when not given)
//   korvanel-remote               only raise the editor
#include "platform/ActivationFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

// An activated editor may take a while to start (a slow machine, a checking build).
constexpr int kCallTimeoutMs = 60000;

const char* kUsage = "Usage: korvanel-remote [FILE[:LINE]]\n"
                     "Raises the running Korvanel and opens FILE with the caret at the start of LINE\n"
                     "(counted from 1). When no editor runs, the session bus starts one if it was\n"
                     "registered (korvanel -Register). Without FILE the editor is only raised.\n";

bool Call(QDBusConnection& bus, const char* method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(korv::kAutomationBusName, korv::kAutomationObjectPath,
                                                       korv::kAutomationInterface, method);
    call.setArguments(arguments);
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "korvanel-remote: %s\n", reply.errorMessage().toLocal8Bit().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
        std::fputs(kUsage, argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    QCoreApplication app(argc, argv);
    QString file;
    int line = 1;
    if (argc == 2) {
        const QByteArray word = argv[1];
        file = QFile::decodeName(word);
        if (QFile::encodeName(file) != word) {
            std::fprintf(stderr, "korvanel-remote: \"%s\" is not a UTF-8 name and cannot be sent\n", argv[1]);
            return 2;
        }
        // "name:12" is a line of "name", unless a file is called exactly that.
        const qsizetype colon = file.lastIndexOf(':');
        if (!QFileInfo::exists(file) && colon > 0 && colon + 1 < file.size()) {
            bool number = false;
            const int given = file.mid(colon + 1).toInt(&number);
            if (number && file.mid(colon + 1).front().isDigit()) {
                line = given;
                file.truncate(colon);
            }
        }
        file = QFileInfo(file).absoluteFilePath();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "korvanel-remote: no D-Bus session bus: %s\n",
                     bus.lastError().message().toLocal8Bit().constData());
        return 1;
    }
    if (!Call(bus, "ShowWindow", {}))
        return 1;
    if (!file.isEmpty() && !Call(bus, "OpenDocument", {file, line}))
        return 1;
    return 0;
}
