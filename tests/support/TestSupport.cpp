// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include "core/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QThread>

namespace kelvo::test {

// After the deadline, done is asked once more, so a condition that came true during the last pass
// of events still counts as held.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Also delivers deferred deletions, so objects released with deleteLater are gone before
        // done is checked again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A short sleep keeps the loop from spinning a core at full speed while nothing is
        // pending.
        QThread::msleep(1);
    }
    return true;
}

void spin(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString testDataPath(const QString &fileName)
{
    QString dir = qEnvironmentVariable("KELVO_TEST_DATA", QStringLiteral(KELVO_TEST_DATA_DIR));
    return QDir(dir).filePath(fileName);
}

// The current file is taken before switching, so the destructor can put it back, and nested
// sandboxes unwind in order.
SettingsSandbox::SettingsSandbox() : m_previous(Settings::fileName())
{
    Settings::useFile(path());
}

SettingsSandbox::~SettingsSandbox()
{
    Settings::useFile(m_previous);
}

QString SettingsSandbox::path() const
{
    // m_dir is declared before m_previous, so the folder already exists when the constructor body
    // calls this.
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

} // namespace kelvo::test
