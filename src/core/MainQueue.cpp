// SPDX-License-Identifier: Apache-2.0
#include "core/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace kelvo {

void MainQueue::post(const QObject *context, std::function<void()> work)
{
    if (!context || !work || !QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(const_cast<QObject *>(context), std::move(work), Qt::QueuedConnection);
}

void MainQueue::post(std::function<void()> work)
{
    post(QCoreApplication::instance(), std::move(work));
}

void MainQueue::postAfter(const QObject *context, int milliseconds, std::function<void()> work)
{
    if (!context || !work)
        return;
    // The timer starts on the GUI thread so that it belongs to that thread's event loop; the
    // context drops it there if it has gone in between.
    post(context, [context, milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(std::max(0, milliseconds), Qt::PreciseTimer, context, std::move(work));
    });
}

void MainQueue::postAfter(int milliseconds, std::function<void()> work)
{
    postAfter(QCoreApplication::instance(), milliseconds, std::move(work));
}

bool MainQueue::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace kelvo
