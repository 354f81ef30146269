// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/SessionQueue.h"

namespace kelvo {

QString labelText(Label label)
{
    // Every label except videoOutput yields "session".
    return label == Label::videoOutput ? QStringLiteral("videoOutput") : QStringLiteral("session");
}

} // namespace kelvo
