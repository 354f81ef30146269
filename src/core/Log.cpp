// SPDX-License-Identifier: Apache-2.0
#include "core/Log.h"

Q_LOGGING_CATEGORY(kelvoLog, "kelvo")

namespace kelvo {

void consoleLine(const QString &line)
{
    qCInfo(kelvoLog).noquote() << line;
}

} // namespace kelvo
