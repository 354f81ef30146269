#include "i18n/Localized.h"

namespace kelvo {

// Placeholder until the string tables land: every key is its own text.
QString localized(const QString &key, const QString &)
{
    return key;
}

} // namespace kelvo
