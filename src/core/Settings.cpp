// SPDX-License-Identifier: Apache-2.0
#include "core/Settings.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <memory>

namespace kelvo {

namespace {

QMutex &settingsMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &overrideFile()
{
    static QString path;
    return path;
}

QVariantMap &hostValues()
{
    static QVariantMap values;
    return values;
}

std::unique_ptr<QSettings> &store()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}

// Called with the mutex held.
QSettings &open()
{
    auto &settings = store();
    if (!settings) {
        if (!overrideFile().isEmpty()) {
            settings = std::make_unique<QSettings>(overrideFile(), QSettings::IniFormat);
        } else {
            QString organization = QCoreApplication::organizationName();
            QString application = QCoreApplication::applicationName();
            settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                   organization.isEmpty() ? QStringLiteral("Kelvo") : organization,
                                                   application.isEmpty() ? QStringLiteral("kelvo") : application);
        }
    }
    return *settings;
}

} // namespace

QVariant Settings::value(const QString &key, const QVariant &fallback)
{
    QMutexLocker lock(&settingsMutex());
    if (const auto found = hostValues().constFind(key); found != hostValues().cend())
        return *found;
    return open().value(key, fallback);
}

bool Settings::contains(const QString &key)
{
    QMutexLocker lock(&settingsMutex());
    return hostValues().contains(key) || open().contains(key);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&settingsMutex());
    open().setValue(key, value);
}

void Settings::remove(const QString &key)
{
    QMutexLocker lock(&settingsMutex());
    open().remove(key);
}

void Settings::sync()
{
    QMutexLocker lock(&settingsMutex());
    open().sync();
}

void Settings::useFile(const QString &path)
{
    QMutexLocker lock(&settingsMutex());
    if (store())
        store()->sync();
    store().reset();
    overrideFile() = path;
}

void Settings::setHostValues(const QVariantMap &values)
{
    QMutexLocker lock(&settingsMutex());
    hostValues() = values;
}

QString Settings::fileName()
{
    QMutexLocker lock(&settingsMutex());
    return open().fileName();
}

} // namespace kelvo
