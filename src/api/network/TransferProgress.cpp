// SPDX-License-Identifier: Apache-2.0
#include "api/network/TransferProgress.h"

#include "api/RunEvents.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace kelvo {

TransferProgress &TransferProgress::sharedInstance()
{
    static TransferProgress *instance = [] {
        auto *created = new TransferProgress;
        if (QCoreApplication *app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *instance;
}

// Calls from another thread are posted to the object's thread and return at once. Fields change
// and changed() fires only on that thread, and posted calls run in the order they were made.
void TransferProgress::begin(Step step)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, step] { begin(step); });
        return;
    }
    m_active = true;
    m_step = step;
    m_sent = 0;
    m_total = 0;
    emit changed();
}

void TransferProgress::report(qint64 sent, qint64 total)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, sent, total] { report(sent, total); });
        return;
    }
    // A report that comes when no transfer has begun is dropped.
    if (!m_active)
        return;
    // A negative total becomes 0 ("not known"). Sent is clamped into [0, total], or only raised to
    // at least 0 while the total is unknown. For example, report(150, 100) keeps 100 of 100, and
    // report(-5, 0) keeps 0 of 0.
    m_total = std::max<qint64>(0, total);
    m_sent = std::clamp<qint64>(sent, 0, m_total > 0 ? m_total : std::max<qint64>(0, sent));
    emit changed();
}

void TransferProgress::end()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { end(); });
        return;
    }
    // A second end() records nothing, so each begin() gives at most one TransferEnded event.
    if (!m_active)
        return;
    m_active = false;
    EventFields ended;
    ended.kind = Event::Kind::TransferEnded;
    ended.step = m_step;
    ended.bytesSent = m_sent;
    RunEvents::record(ended);
    emit changed();
}

} // namespace kelvo
