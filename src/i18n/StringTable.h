// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "i18n/Languages.h"

#include <QString>

#include <optional>

namespace kelvo {

// Compiled string tables (Qt .qm files) inside Qt resources, one directory per language named
// "<raw value>.lproj", each table a file "<table>.qm" whose messages live in the context named
// after the table. The SDK's own tables are under ":/kelvo/i18n"; the host application's under ":/".
//
// Tables are loaded once and kept; every function here may be called from any thread.
namespace StringTable {

inline constexpr char defaultTable[] = "Localizable";

QString sdkDirectory(Languages language);
QString hostDirectory(Languages language);

// Looks `key` up in `directory`'s table. Absent when the table cannot be opened; otherwise the
// text, or for a missing key `value`, or the key itself when `value` is empty.
std::optional<QString> lookup(const QString &directory, const QString &table, const QString &key,
                              const QString &value = QString());

// The text of `key` in `directory`'s table; absent when the table cannot be opened or lacks the key.
std::optional<QString> find(const QString &directory, const QString &table, const QString &key);

} // namespace StringTable

} // namespace kelvo
