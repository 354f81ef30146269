// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/Assest.h"

#include <QFile>
#include <QHash>

namespace kelvo::Assest {

// Cached per name for the process: the first call builds the resource path and loads it, later
// calls return the stored copy, so callers asking for the same name get icons that share one cache
// key.
QIcon named(const QString &name)
{
    static QHash<QString, QIcon> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return *found;
    const QString path = QStringLiteral(":/kelvo/icons/%1.svg").arg(name);
    // A missing file is cached too, as a null icon, so its existence is checked only once.
    const QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    loaded.insert(name, icon);
    return icon;
}

QIcon livenessSuccessIcon()
{
    return named(QStringLiteral("success"));
}
QIcon livnessErrorIcon()
{
    return named(QStringLiteral("error"));
}
QIcon errorIcon()
{
    return named(QStringLiteral("failure"));
}
QIcon infoIcon()
{
    return named(QStringLiteral("info"));
}
QIcon signatureIcon()
{
    return named(QStringLiteral("signature"));
}
QIcon manIcon()
{
    return named(QStringLiteral("man"));
}
QIcon wifidisconnected()
{
    return named(QStringLiteral("wifidisconnected"));
}
QIcon back()
{
    return named(QStringLiteral("back"));
}

QString descriptionKey(const QIcon &icon)
{
    if (icon.isNull())
        return QString();
    static const struct {
        const char *image;
        const char *key;
    } meaningful[] = {
        {"success", "ACCESSIBLE_SUCCESS_ICON"},
        {"error", "ACCESSIBLE_FAILURE_ICON"},
        {"failure", "ACCESSIBLE_FAILURE_ICON"},
        {"signature", "ACCESSIBLE_SIGNATURE_ICON"},
        {"wifidisconnected", "ACCESSIBLE_NO_CONNECTION_ICON"},
    };
    for (const auto &entry : meaningful) {
        // Matches by cache key, which copies of a cached icon share, so an icon loaded separately
        // from the same file does not match; looking an entry up loads and caches that image if it
        // was not yet used.
        if (named(QString::fromLatin1(entry.image)).cacheKey() == icon.cacheKey())
            return QString::fromLatin1(entry.key);
    }
    return QString();
}

} // namespace kelvo::Assest
