// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// The text for `key` in the current language (LanguageManager), from any thread:
//  - when the SDK ships a table for the language (":/kelvo/i18n/<raw>.lproj"), that table's
//    text, or the key itself when the table lacks it;
//  - otherwise the host application's table (":/<raw>.lproj"), with the same fallback;
//  - with the localisation hooks installed, the host's table in both cases (LocalizationHooks.h).
// `comment` is a note for translators only.
QString localized(const QString &key, const QString &comment = QString());

} // namespace kelvo
