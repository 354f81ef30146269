// SPDX-License-Identifier: Apache-2.0
#include "i18n/StringTable.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTranslator>

#include <map>
#include <memory>

namespace kelvo::StringTable {

namespace {

// Guards the table cache in open() and every translate() call made on a cached table.
QMutex &tablesMutex()
{
    static QMutex mutex;
    return mutex;
}

// Called with the mutex held. A table that failed to load is remembered as null.
const QTranslator *open(const QString &path)
{
    // Keyed by full path; a failed load is cached as null too, so each path is loaded at most
    // once, and entries are never removed, so returned pointers stay valid.
    static std::map<QString, std::unique_ptr<QTranslator>> tables;
    auto found = tables.find(path);
    if (found == tables.end()) {
        auto translator = std::make_unique<QTranslator>();
        // A failed load keeps a null entry, so later calls return null without retrying.
        if (!translator->load(path))
            translator.reset();
        found = tables.emplace(path, std::move(translator)).first;
    }
    return found->second.get();
}

} // namespace

QString sdkDirectory(Languages language)
{
    // For example Languages::enGB gives ":/kelvo/i18n/en-GB.lproj" in the Qt resources.
    return QStringLiteral(":/kelvo/i18n/%1.lproj").arg(rawValue(language));
}

QString hostDirectory(Languages language)
{
    // The host's directory sits at the resource root, for example ":/fa-IR.lproj".
    return QStringLiteral(":/%1.lproj").arg(rawValue(language));
}

std::optional<QString> lookup(const QString &directory, const QString &table, const QString &key, const QString &value)
{
    // An empty table name stands for defaultTable.
    const QString name = table.isEmpty() ? QString::fromLatin1(defaultTable) : table;
    QMutexLocker lock(&tablesMutex());
    // For example directory ":/kelvo/i18n/en.lproj" with table "T" opens
    // ":/kelvo/i18n/en.lproj/T.qm".
    const QTranslator *translator = open(directory + QLatin1Char('/') + name + QStringLiteral(".qm"));
    if (!translator)
        return std::nullopt;
    // The table name doubles as the translation context; a key absent from the table gives empty
    // text.
    const QString text = translator->translate(name.toUtf8().constData(), key.toUtf8().constData());
    if (!text.isEmpty())
        return text;
    // So nullopt means only that the file did not load; a missing key still gives `value`, or the
    // key when `value` is empty.
    return value.isEmpty() ? key : value;
}

std::optional<QString> find(const QString &directory, const QString &table, const QString &key)
{
    const QString name = table.isEmpty() ? QString::fromLatin1(defaultTable) : table;
    QMutexLocker lock(&tablesMutex());
    const QTranslator *translator = open(directory + QLatin1Char('/') + name + QStringLiteral(".qm"));
    if (!translator)
        return std::nullopt;
    QString text = translator->translate(name.toUtf8().constData(), key.toUtf8().constData());
    // Unlike lookup(), a missing key gives nullopt so the caller can fall through to its next
    // source.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace kelvo::StringTable
