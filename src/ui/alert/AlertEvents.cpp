// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/AlertEvents.h"

#include "api/RunEvents.h"
#include "i18n/LocalizeStrings.h"

namespace kelvo {

void recordAlertShown(std::initializer_list<QString> texts)
{
    // With nothing recording, the key lookups are skipped.
    if (!RunEvents::isRecording())
        return;
    EventFields shown;
    shown.kind = Event::Kind::AlertShown;
    for (const QString &text : texts) {
        shown.alertKey = LocalizeStrings::keyOf(text);
        // An empty key means the text is not a known message. When none matches, the event is
        // recorded with the last, empty key.
        if (!shown.alertKey.isEmpty())
            break;
    }
    RunEvents::record(shown);
}

} // namespace kelvo
