// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace kelvo {

class CaptureConnection;
class MovieFileOutput;

// Receives a finished recording, always on the main queue. The movie output is absent when
// there was none to record with (the camera was never configured); `error` says why a recording
// failed, and the file may then be missing or incomplete.
class FileOutputRecordingDelegate {
public:
    virtual ~FileOutputRecordingDelegate() = default;
    virtual void fileOutput(MovieFileOutput *output, const QUrl &didFinishRecordingTo,
                            const QList<CaptureConnection *> &from, const std::optional<Error> &error) = 0;
};

} // namespace kelvo
