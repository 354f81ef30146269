// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CaptureConnection.h"

namespace kelvo {

namespace {

bool isPortrait(VideoOrientation orientation)
{
    return orientation == VideoOrientation::portrait || orientation == VideoOrientation::portraitUpsideDown;
}

} // namespace

QImage CaptureConnection::apply(const QImage &cameraFrame) const
{
    return apply(cameraFrame, m_orientation, m_mirrored);
}

QImage CaptureConnection::apply(const QImage &cameraFrame, VideoOrientation orientation, bool mirrored)
{
    if (cameraFrame.isNull())
        return {};
    QImage frame = cameraFrame;
    const QSize size = frame.size();
    if (isPortrait(orientation) && size.width() > size.height()) {
        // A desktop camera stands landscape and upright: the portrait picture is its upright
        // middle, scaled to the camera's size turned a quarter.
        const QSize turned = size.transposed();
        const int cropWidth = qMax(1, size.height() * turned.width() / turned.height());
        const QRect middle((size.width() - cropWidth) / 2, 0, cropWidth, size.height());
        frame = scaledPart(frame, middle, turned);
    }
    const bool upsideDown =
        orientation == VideoOrientation::portraitUpsideDown || orientation == VideoOrientation::landscapeLeft;
    // In place when the frame is this connection's own (turned above); the camera's is copied.
    if (upsideDown || mirrored)
        frame = std::move(frame).mirrored(mirrored != upsideDown, upsideDown);
    return frame;
}

QImage CaptureConnection::scaledPart(const QImage &frame, const QRect &part, QSize size)
{
    const QRect inside = part & frame.rect();
    if (inside.isEmpty() || size.isEmpty())
        return {};
    if (frame.depth() % 8 != 0)
        return frame.copy(inside).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A view of the part over the frame's own pixels; it lives only while it is scaled.
    const QImage view(frame.constScanLine(inside.y()) + qsizetype(inside.x()) * frame.depth() / 8, inside.width(),
                      inside.height(), frame.bytesPerLine(), frame.format());
    QImage scaled = view.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A part already of that size comes back as the view itself, which must not outlive it.
    if (scaled.constBits() == view.constBits())
        return frame.copy(inside);
    return scaled;
}

QSize CaptureConnection::outputSize(QSize cameraSize) const
{
    return isPortrait(m_orientation) && cameraSize.width() > cameraSize.height() ? cameraSize.transposed() : cameraSize;
}

} // namespace kelvo
