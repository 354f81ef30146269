// SPDX-License-Identifier: Apache-2.0
#include "api/RunState.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/OriginPolicy.h"

#include <QPointer>
#include <QUrl>

namespace kelvo {

namespace {

QPointer<QObject> &firstScreenOfTheRun()
{
    static QPointer<QObject> screen;
    return screen;
}

} // namespace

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
    firstScreenOfTheRun() = nullptr;
    AuthInterceptor::sharedInstance().endRun();
    AppConfig::sharedInstance().setConfig(std::nullopt);
    AppConfig::sharedInstance().setServerPath(QString());
}

void RunState::begin(const QString &serverPath)
{
    AuthInterceptor::sharedInstance().endRun();
    const QString previous = AppConfig::sharedInstance().serverPath();
    if (!previous.isEmpty() && OriginPolicy::origin(QUrl(previous)) != OriginPolicy::origin(QUrl(serverPath)))
        AppConfig::sharedInstance().setConfig(std::nullopt);
}

} // namespace kelvo
