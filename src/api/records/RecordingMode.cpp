// SPDX-License-Identifier: Apache-2.0
#include "api/records/RecordingMode.h"

#include <QJsonValue>

namespace kelvo {

std::optional<RecordingMode> recordingModeFromRawValue(const QString &raw)
{
    // The match is exact and case-sensitive against each mode's raw text: "Full" or "" gives
    // nullopt.
    for (RecordingMode mode : {RecordingMode::full, RecordingMode::compact, RecordingMode::video}) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

QString rawValue(RecordingMode mode)
{
    switch (mode) {
    case RecordingMode::full:
        return QStringLiteral("full");
    case RecordingMode::compact:
        return QStringLiteral("compact");
    // video leaves the switch for the return below, so a value outside the three named modes also
    // gives "video".
    case RecordingMode::video:
        break;
    }
    return QStringLiteral("video");
}

namespace records {

void read(const QJsonObject &object, const char *key, std::optional<RecordingMode> &field)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    // Unrecognised text assigns nullopt, which clears any value the field held.
    if (value.isString())
        field = recordingModeFromRawValue(value.toString());
}

} // namespace records
} // namespace kelvo
