// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace kelvo {

// Where camera frames come from. A source films upright, landscape frames of the size it is
// started with and hands each one over, with the time it was taken (microseconds of the steady
// clock, see captureClock), on a thread of its own choosing.
class CameraSource {
public:
    using FrameHandler = std::function<void(const QImage &frame, qint64 timestampUs)>;

    virtual ~CameraSource() = default;

    // Starts filming; false (and the reason in errorString) when the camera cannot start.
    virtual bool start(QSize frameSize, FrameHandler handler) = 0;
    // Stops filming; once it returns, the handler is not called any more.
    virtual void stop() = 0;
    virtual QString errorString() const { return {}; }
};

// Microseconds of the steady clock: the time base of every frame and recording.
qint64 captureClock();

} // namespace kelvo
