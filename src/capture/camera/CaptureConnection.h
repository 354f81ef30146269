// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CaptureDevice.h"

#include <QImage>

#include <atomic>

namespace kelvo {

enum class VideoOrientation { portrait = 1, portraitUpsideDown, landscapeRight, landscapeLeft };

// The path of the camera's frames to one output or preview: enabled or not, the orientation the
// frames are turned to and whether they are mirrored. Settings may change from any thread while
// frames pass.
class CaptureConnection {
public:
    explicit CaptureConnection(MediaType mediaType = MediaType::video) : m_mediaType(mediaType) {}

    MediaType mediaType() const { return m_mediaType; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    bool isVideoOrientationSupported() const { return m_mediaType == MediaType::video; }
    VideoOrientation videoOrientation() const { return m_orientation; }
    void setVideoOrientation(VideoOrientation orientation) { m_orientation = orientation; }

    bool isVideoMirroringSupported() const { return m_mediaType == MediaType::video; }
    bool isVideoMirrored() const { return m_mirrored; }
    void setVideoMirrored(bool mirrored) { m_mirrored = mirrored; }

    // The frame as this connection delivers it. The camera's frames stand landscape; portrait
    // takes the upright middle of the picture and scales it to the camera's size turned a
    // quarter (a 640×480 camera gives 480×640), upside down turns that half a turn; mirroring
    // flips left and right.
    QImage apply(const QImage &cameraFrame) const;
    static QImage apply(const QImage &cameraFrame, VideoOrientation orientation, bool mirrored);
    // The size of an applied frame for a camera of this size.
    QSize outputSize(QSize cameraSize) const;
    // A part of a frame, smoothly scaled to `size`. The part is read in place, not copied out
    // first: at 30 frames a second every copy of a frame counts.
    static QImage scaledPart(const QImage &frame, const QRect &part, QSize size);

private:
    MediaType m_mediaType;
    std::atomic<bool> m_enabled{true};
    std::atomic<VideoOrientation> m_orientation{VideoOrientation::landscapeRight};
    std::atomic<bool> m_mirrored{false};
};

} // namespace kelvo
