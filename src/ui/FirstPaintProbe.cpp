#include "ui/FirstPaintProbe.h"

#include "ui/TextViewWidget.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace korv {

void FirstPaintProbe::InstallIfAsked(std::chrono::steady_clock::time_point started) {
    const char* asked = std::getenv("KORVANEL_FIRST_PAINT");
    if (!asked || !*asked)
        return;
    qApp->installEventFilter(new FirstPaintProbe(started));
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    // The text view paints into its viewport; the frame is on screen once that paint is done,
    // which is when the event loop next runs.
    if (!m_seen && event->type() == QEvent::Paint && watched->parent() &&
        qobject_cast<CTextViewWidget*>(watched->parent())) {
        m_seen = true;
        QTimer::singleShot(0, qApp, [this] {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started)
                    .count();
            std::printf("first paint: %.1f ms\n", ms);
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korv
