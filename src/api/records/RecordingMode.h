// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// How the face clip travels to the server; on the wire as the exact strings "full", "compact"
// and "video".
enum class RecordingMode { full, compact, video };

// The mode for its exact wire string; any other text (other letter case included) is no mode.
std::optional<RecordingMode> recordingModeFromRawValue(const QString &raw);
QString rawValue(RecordingMode mode);

namespace records {
void read(const QJsonObject &object, const char *key, std::optional<RecordingMode> &field);
} // namespace records

} // namespace kelvo
