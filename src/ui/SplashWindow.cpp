/*
 * Draws a fixed-size, frameless, always-on-top splash window centred on the primary screen. It
 * paints a gradient with the name, tagline and KORV_VERSION. It closes on a timer or on a click
 * and deletes itself when closed.
 */
#include "ui/SplashWindow.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace korv {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("SplashWindow");
    // Because it deletes itself on close, the pointer returned by ShowFor must not be used after a
    // click or the timer closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program even while the splash is still up.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(420, 220);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

SplashWindow* SplashWindow::ShowFor(int milliseconds) {
    auto* splash = new SplashWindow;
    splash->show();
    // The splash is the timer's context, so if a click has already closed and deleted it, the
    // timer's close never runs.
    QTimer::singleShot(milliseconds, splash, &QWidget::close);
    return splash;
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(32, 64, 112));
    gradient.setColorAt(1, QColor(12, 24, 48));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(230, 236, 245));
    QFont title = font();
    title.setPointSize(30);
    title.setBold(true);
    painter.setFont(title);
    // The title sits in a band from 40 px below the top to 90 px above the bottom; the smaller
    // text starts at 110 px.
    painter.drawText(rect().adjusted(0, 40, 0, -90), Qt::AlignHCenter | Qt::AlignTop, "Korvanel");
    QFont small = font();
    small.setPointSize(10);
    painter.setFont(small);
    painter.drawText(rect().adjusted(0, 110, 0, -40), Qt::AlignHCenter | Qt::AlignTop,
                     QString("A programmer's text editor\nVersion %1").arg(KORV_VERSION));
    painter.setPen(QColor(120, 150, 190));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SplashWindow::mousePressEvent(QMouseEvent*) {
    close();
}

} // namespace korv
