// SPDX-License-Identifier: Apache-2.0
#include "core/Settings.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>

#include <memory>

namespace kelvo {

namespace {

// One mutex guards every piece of state below (the open store, the override path, the host values
// and the set of keys already named), and every public method takes it before touching any of
// them; the function-local statics are built on first use.
QMutex &settingsMutex()
{
    static QMutex mutex;
    return mutex;
}

// The path that useFile() set; while it is empty, open() builds the default per-user store.
QString &overrideFile()
{
    static QString path;
    return path;
}

// Consulted before the file by value() and contains(), and never written to the file.
QVariantMap &hostValues()
{
    static QVariantMap values;
    return values;
}

// The trust keys of the file already named on the console as ignored.
QSet<QString> &namedAsIgnored()
{
    static QSet<QString> keys;
    return keys;
}

// Built lazily by open() and reset by useFile(), so the next open() builds the store again for the
// new path.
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
            // When the application has set no organization or application name, "Kelvo" and
            // "kelvo" stand in for them, so the per-user INI file still gets a fixed location.
            settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                   organization.isEmpty() ? QStringLiteral("Kelvo") : organization,
                                                   application.isEmpty() ? QStringLiteral("kelvo") : application);
        }
    }
    return *settings;
}

// Whether the file's value of `key` is ignored. Called with the mutex held; `ignoredLine` gets the
// console line to print (after the mutex is released) the first time the file is found to hold it.
bool fileValueIgnored(const QString &key, QString *ignoredLine)
{
    // Only a trust key in a non-development build is ignored. It counts as ignored whether or not
    // the file holds it; the line is produced only when the file does.
    if (Settings::fileMayDecideTrust() || !Settings::trustKeys().contains(key))
        return false;
    QSettings &file = open();
    // Each key is named once per store: useFile() clears the set, so the keys of a new file are
    // named again.
    if (file.contains(key) && !namedAsIgnored().contains(key)) {
        namedAsIgnored().insert(key);
        *ignoredLine =
            QStringLiteral("%1 in %2 is ignored: this build takes it from the host's code only (kelvo::Options)")
                .arg(key, file.fileName());
    }
    return true;
}

} // namespace

const QStringList &Settings::trustKeys()
{
    static const QStringList keys{
        QStringLiteral("KelvoTrustedCertificates"),   QStringLiteral("KelvoPinnedPublicKeys"),
        QStringLiteral("KelvoAllowedLinkOrigins"),    QStringLiteral("KelvoAllowCleartext"),
        QStringLiteral("KelvoOAuthClientIdentifier"), QStringLiteral("KelvoOAuthClientPassword"),
        QStringLiteral("faceDetectorCascadePath"),    QStringLiteral("KelvoCamera"),
        QStringLiteral("KelvoDocumentCamera"),
    };
    return keys;
}

bool Settings::fileMayDecideTrust()
{
    // Decided when the SDK is compiled, by the KELVO_DEVELOPMENT_BUILD macro; the running host
    // cannot change it.
    return KELVO_DEVELOPMENT_BUILD;
}

QVariant Settings::value(const QString &key, const QVariant &fallback)
{
    QString ignoredLine;
    QVariant result;
    {
        QMutexLocker lock(&settingsMutex());
        // A host value wins and is returned while the lock is still held, without reading the
        // file, so no ignored line is printed on this path.
        if (const auto found = hostValues().constFind(key); found != hostValues().cend())
            return *found;
        // An ignored trust key yields the fallback even when the file holds a value for it.
        result = fileValueIgnored(key, &ignoredLine) ? fallback : open().value(key, fallback);
    }
    // The line is printed after the lock is released, so logging never runs while the mutex is
    // held.
    if (!ignoredLine.isEmpty())
        consoleLine(ignoredLine);
    return result;
}

QVariant Settings::hostValue(const QString &key)
{
    QMutexLocker lock(&settingsMutex());
    // An invalid QVariant when the host set no value for the key.
    return hostValues().value(key);
}

bool Settings::contains(const QString &key)
{
    QString ignoredLine;
    bool result = false;
    {
        QMutexLocker lock(&settingsMutex());
        if (hostValues().contains(key))
            return true;
        // The short-circuit reports an ignored trust key as absent without asking the file.
        result = !fileValueIgnored(key, &ignoredLine) && open().contains(key);
    }
    if (!ignoredLine.isEmpty())
        consoleLine(ignoredLine);
    return result;
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&settingsMutex());
    // Writes go to the file whatever the key. A host value for the same key still shadows the
    // written value on later reads.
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
    // Pending writes of the old store are flushed before it is dropped. Without this, changes made
    // before the switch could be lost.
    if (store())
        store()->sync();
    store().reset();
    overrideFile() = path;
    namedAsIgnored().clear();
}

void Settings::setHostValues(const QVariantMap &values)
{
    QMutexLocker lock(&settingsMutex());
    // Replaces the whole map rather than merging into it.
    hostValues() = values;
}

QString Settings::fileName()
{
    QMutexLocker lock(&settingsMutex());
    // Opens the store if it is not open yet, so the name is that of the file the next read would
    // use.
    return open().fileName();
}

} // namespace kelvo
