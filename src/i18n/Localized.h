#pragma once

#include <QString>

namespace kelvo {

// The text for `key` in the current language: the SDK's own string table first, then the
// host application's; a key that neither knows comes back unchanged.
QString localized(const QString &key, const QString &comment = QString());

} // namespace kelvo
