// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLoggingCategory>
#include <QString>

// The SDK's diagnostics: single console lines in the "kelvo" category, which a host can
// silence with the rule "kelvo=false". Never log a token, a national code or a card serial.
Q_DECLARE_LOGGING_CATEGORY(kelvoLog)

namespace kelvo {

void consoleLine(const QString &line);

} // namespace kelvo
