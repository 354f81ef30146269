// SPDX-License-Identifier: Apache-2.0
#include "capture/CaptureConnection.h"

namespace kelvo {

namespace {

// Both portrait orientations ask for a frame that is taller than it is wide.
bool isPortrait(VideoOrientation orientation)
{
    return orientation == VideoOrientation::portrait || orientation == VideoOrientation::portraitUpsideDown;
}

} // namespace

// Uses the orientation and mirroring stored on this connection.
QImage CaptureConnection::apply(const QImage &cameraFrame) const
{
    return apply(cameraFrame, m_orientation, m_mirrored);
}

// Example: a 1280x720 frame in portrait gives turned = 720x1280 and cropWidth = 720*720/1280 =
// 405. The 405x720 strip starting at x = (1280-405)/2 = 437 is scaled to 720x1280.
QImage CaptureConnection::apply(const QImage &cameraFrame, VideoOrientation orientation, bool mirrored)
{
    // A null frame gives a null image instead of a crop of nothing.
    if (cameraFrame.isNull())
        return {};
    QImage frame = cameraFrame;
    const QSize size = frame.size();
    if (isPortrait(orientation) && size.width() > size.height()) {
        // A desktop camera stands landscape and upright: the portrait picture is its upright
        // middle, scaled to the camera's size turned a quarter.
        const QSize turned = size.transposed();
        // qMax keeps the crop at least one pixel wide for very flat sizes.
        const int cropWidth = qMax(1, size.height() * turned.width() / turned.height());
        const QRect middle((size.width() - cropWidth) / 2, 0, cropWidth, size.height());
        frame = frame.copy(middle).scaled(turned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Upside-down is a 180-degree turn, done as a flip on both axes, and mirroring is a horizontal
    // flip. When both apply, the two horizontal flips cancel and only the vertical one remains.
    const bool upsideDown =
        orientation == VideoOrientation::portraitUpsideDown || orientation == VideoOrientation::landscapeLeft;
    if (upsideDown || mirrored)
        frame = frame.mirrored(mirrored != upsideDown, upsideDown);
    return frame;
}

QSize CaptureConnection::outputSize(QSize cameraSize) const
{
    // Must agree with apply: only a landscape camera in a portrait orientation swaps its sides, so
    // 1280x720 becomes 720x1280.
    return isPortrait(m_orientation) && cameraSize.width() > cameraSize.height() ? cameraSize.transposed() : cameraSize;
}

} // namespace kelvo
