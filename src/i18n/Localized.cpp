// SPDX-License-Identifier: Apache-2.0
#include "i18n/Localized.h"

#include "i18n/LanguageManager.h"
#include "i18n/LocalizationHooks.h"
#include "i18n/StringTable.h"

#include "core/Settings.h"

#include <QDir>

namespace kelvo {

QString hostText(const QString &key)
{
    if (key.isEmpty())
        return {};
    return Settings::hostValue(QString::fromLatin1(textOverridesKey)).toMap().value(key).toString();
}

QString localized(const QString &key, const QString &)
{
    if (QString text = hostText(key); !text.isEmpty())
        return text;
    const Languages language = LanguageManager::shared().currentLanguage();
    const QString directory = StringTable::sdkDirectory(language);
    const QString table = QString::fromLatin1(StringTable::defaultTable);
    // The host application's own table comes first for the keys it has.
    if (!hooksInstalled() && !key.isEmpty()) {
        if (auto text = StringTable::find(StringTable::hostDirectory(language), table, key))
            return *text;
    }
    // A language the SDK has no table for is left to the host application.
    if (!QDir(directory).exists())
        return customLocaLizedString(key, QString(), table);
    // The SDK ships a directory for this language but its table does not open: show the key.
    const auto text = StringTable::lookup(directory, table, key);
    if (!text)
        return key;
    if (hooksInstalled())
        return customLocaLizedString(key, QString(), table);
    return *text;
}

} // namespace kelvo
