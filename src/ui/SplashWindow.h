// The start-up splash window: the program's name and version over a plain picture, closed after
// five seconds or by a click. It never holds up start-up.
#pragma once

#include <QWidget>

namespace korv {

inline constexpr int kSplashMilliseconds = 5000;

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    // Shows a splash that deletes itself when it closes.
    static SplashWindow* ShowFor(int milliseconds = kSplashMilliseconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace korv
