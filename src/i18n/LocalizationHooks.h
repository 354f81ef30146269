// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// Two optional hooks, installed by LanguageManager::setDefaultLanguage() (a host's choice; the
// SDK's own screens never install them):
//  - texts of widgets loaded from .ui files are passed through localized(): the presentation
//    layer calls swizzledAwakeFromNib() (ui/forms/SwizzledAwakeFromNib.h) on each loaded
//    form when hooksInstalled();
//  - every string lookup is redirected to the host application's table for the current
//    language (customLocaLizedString()), so a host supplies every text, the SDK's included.
// Installing is idempotent: any number of installs leaves the hooks installed.

bool hooksInstalled();
void installLocalizationHooks();
void removeLocalizationHooks();

// The redirected lookup: the host's table for the current language when it has one that opens,
// else the host's default lookup; a missing key gives `value`, or the key when `value` is empty.
QString customLocaLizedString(const QString &key, const QString &value = QString(), const QString &table = QString());

} // namespace kelvo
