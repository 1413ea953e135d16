// For the start-up benchmark: with KORVANEL_FIRST_PAINT set, the editor prints "first paint: N ms"
// (the time since main began) on standard output once a text view has painted its first frame,
// and quits.
#pragma once

#include <QObject>
#include <chrono>

namespace korv {

class FirstPaintProbe : public QObject {
public:
    // Watches the application's paint events when the variable is set; does nothing otherwise.
    // `started` is when main began.
    static void InstallIfAsked(std::chrono::steady_clock::time_point started);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintProbe(std::chrono::steady_clock::time_point started) : m_started(started) {}

    std::chrono::steady_clock::time_point m_started;
    bool m_seen = false;
};

} // namespace korv
