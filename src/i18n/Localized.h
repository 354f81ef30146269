// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// The settings key (a host value only, never the file's) of the texts a host set in code for a
// run's message keys: a map from key to text (kelvo::Options::setText()).
inline constexpr char textOverridesKey[] = "KelvoTexts";

// The text for `key` in the current language (LanguageManager), from any thread, the first of:
//  - the text the host set in code for the key (textOverridesKey), in any language;
//  - the host application's table for the language (":/<raw>.lproj"), when it has the key;
//  - when the SDK ships a table for the language (":/kelvo/i18n/<raw>.lproj"), that table's text,
//    or the key itself when the table lacks it; otherwise the key itself.
// With the localisation hooks installed, the host's table is the only one asked after the host's
// texts (LocalizationHooks.h).
// `comment` is a note for translators only.
QString localized(const QString &key, const QString &comment = QString());

// The text the host set in code for `key`; empty when it set none.
QString hostText(const QString &key);

} // namespace kelvo
