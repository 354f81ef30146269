// SPDX-License-Identifier: Apache-2.0
#include "core/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace kelvo {

void MainQueue::post(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !work)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void MainQueue::postAfter(int milliseconds, std::function<void()> work)
{
    // Start the timer on the GUI thread so it belongs to that thread's event loop.
    post([milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(std::max(0, milliseconds), QCoreApplication::instance(), std::move(work));
    });
}

bool MainQueue::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace kelvo
