/*
 * Runs posted work later on the main thread by queuing it to the application object.
 */
#include "app/QtDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace korv {

void QtDispatcher::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace korv
