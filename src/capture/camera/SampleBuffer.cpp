// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/SampleBuffer.h"

#include "core/Log.h"

namespace kelvo {

namespace {

// Status reported when a sample has no timing to read.
constexpr int noTimingStatus = -1;

} // namespace

std::optional<SampleBuffer> SampleBuffer::deepCopy() const
{
    // The pieces are checked in this order; the first one missing ends the copy with its own
    // console line and nothing is returned.
    if (!imageBuffer) {
        consoleLine(QStringLiteral("Pixel buffer to copy was nil."));
        return std::nullopt;
    }
    std::optional<PixelBuffer> pixels = imageBuffer->deepCopy();
    if (!pixels) {
        consoleLine(QStringLiteral("Pixel buffer to copy was nil."));
        return std::nullopt;
    }
    if (!formatDescription) {
        consoleLine(QStringLiteral("Format description to copy was nil."));
        return std::nullopt;
    }
    if (!timing) {
        // A missing timing has no status of its own, so the fixed no-timing status is reported.
        consoleLine(QStringLiteral("Could not get timing info to copy: %1.").arg(noTimingStatus));
        return std::nullopt;
    }
    SampleBuffer copy;
    // The deep-copied pixels get a new shared pointer, so the copy and the source never share
    // pixel memory.
    copy.imageBuffer = std::make_shared<PixelBuffer>(std::move(*pixels));
    copy.formatDescription = formatDescription;
    copy.timing = timing;
    // Only the presentation time stamp is replaced; duration and decode time stamp stay as they
    // were.
    copy.timing->presentationTimeStamp = outputPresentationTimeStamp;
    copy.outputPresentationTimeStamp = outputPresentationTimeStamp;
    return copy;
}

std::optional<QImage> SampleBuffer::imageFromSampleBuffer() const
{
    if (!imageBuffer)
        return std::nullopt;
    QImage image = imageBuffer->toImage();
    // An empty pixel buffer gives a null image, reported as nothing.
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace kelvo
