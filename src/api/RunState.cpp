// SPDX-License-Identifier: Apache-2.0
#include "api/RunState.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/OriginPolicy.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QUrl>

#include <vector>

namespace kelvo {

namespace {

// The current run's first screen, held by a QPointer so that it turns null by itself when that
// screen is deleted. isShowing reads only this, so deleting the screen ends the showing state
// without a call to end().
QPointer<QObject> &firstScreenOfTheRun()
{
    static QPointer<QObject> screen;
    return screen;
}

QMutex &resetsMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> registered;
    return registered;
}

// Runs every registered reset on a copy taken under the lock. A reset can then register another
// one without deadlocking on resetsMutex, and the new one first runs at the next begin or end.
void resetRunScopedState()
{
    std::vector<std::function<void()>> copy;
    {
        QMutexLocker lock(&resetsMutex());
        copy = resets();
    }
    for (const auto &reset : copy)
        reset();
}

} // namespace

bool RunState::resetsWithEachRun(std::function<void()> reset)
{
    // An empty function is dropped, so the loop in resetRunScopedState never calls an empty
    // std::function, which would throw.
    if (reset) {
        QMutexLocker lock(&resetsMutex());
        resets().push_back(std::move(reset));
    }
    return true;
}

bool RunState::isShowing()
{
    return !firstScreenOfTheRun().isNull();
}

void RunState::showing(QObject *firstScreen)
{
    firstScreenOfTheRun() = firstScreen;
}

void RunState::end()
{
    // Cleared first, so isShowing is already false while the other run state is torn down.
    firstScreenOfTheRun() = nullptr;
    AuthInterceptor::sharedInstance().endRun();
    AppConfig::sharedInstance().setConfig(std::nullopt);
    AppConfig::sharedInstance().setServerPath(QString());
    resetRunScopedState();
}

void RunState::begin(const QString &serverPath)
{
    AuthInterceptor::sharedInstance().endRun();
    const QString previous = AppConfig::sharedInstance().serverPath();
    // The configuration is kept when no address is stored, as after end() (which already cleared
    // it), or when both addresses share one origin.
    if (!previous.isEmpty() && OriginPolicy::origin(QUrl(previous)) != OriginPolicy::origin(QUrl(serverPath)))
        AppConfig::sharedInstance().setConfig(std::nullopt);
    resetRunScopedState();
}

} // namespace kelvo
