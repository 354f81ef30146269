// SPDX-License-Identifier: Apache-2.0
#include "i18n/LocalizationHooks.h"

#include "i18n/LanguageManager.h"
#include "i18n/StringTable.h"

#include <atomic>

namespace kelvo {

namespace {

// The hooks are this single process-wide flag; localized() reads it through hooksInstalled() on
// every lookup.
std::atomic_bool &installed()
{
    static std::atomic_bool flag{false};
    return flag;
}

} // namespace

bool hooksInstalled()
{
    return installed().load();
}

void installLocalizationHooks()
{
    installed().store(true);
}

void removeLocalizationHooks()
{
    installed().store(false);
}

QString customLocaLizedString(const QString &key, const QString &value, const QString &table)
{
    // Read on each call, so a language switch takes effect on the next lookup.
    const Languages language = LanguageManager::shared().currentLanguage();
    if (auto text = StringTable::lookup(StringTable::hostDirectory(language), table, key, value))
        return *text;
    // Reached only when the host's table does not open; a key missing from an opened table is
    // already handled by lookup().
    return value.isEmpty() ? key : value;
}

} // namespace kelvo
