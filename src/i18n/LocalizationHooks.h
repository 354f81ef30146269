#pragma once

#include <QString>

class QWidget;

namespace kelvo {

// Two optional hooks, installed by LanguageManager::setDefaultLanguage() (a host's choice; the
// SDK's own screens never install them):
//  - texts of widgets loaded from .ui files are passed through localized(): the presentation
//    layer calls swizzledAwakeFromNib() on each loaded form;
//  - every string lookup is redirected to the host application's table for the current
//    language (customLocaLizedString()), so a host supplies every text, the SDK's included.
// Installing is idempotent: any number of installs leaves the hooks installed.

bool hooksInstalled();
void installLocalizationHooks();
void removeLocalizationHooks();

// With the hooks installed: passes the texts of `view` and every widget below it through
// localized(): a line edit's text and placeholder, a label's text, a button's text. Empty texts
// stay empty. Without the hooks: does nothing.
void swizzledAwakeFromNib(QWidget *view);

// The redirected lookup: the host's table for the current language when it has one that opens,
// else the host's default lookup; a missing key gives `value`, or the key when `value` is empty.
QString customLocaLizedString(const QString &key, const QString &value = QString(),
                              const QString &table = QString());

} // namespace kelvo
