// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/PixelBuffer.h"
#include "core/MediaTime.h"

#include <QImage>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace kelvo {

struct SampleTimingInfo {
    MediaTime duration;
    MediaTime presentationTimeStamp;
    MediaTime decodeTimeStamp;
    friend bool operator==(const SampleTimingInfo &, const SampleTimingInfo &) = default;
};

// What the frames of a stream look like.
struct FormatDescription {
    PixelBuffer::Format pixelFormat = PixelBuffer::Format::BGRA32;
    int width = 0;
    int height = 0;
    QVariantMap extensions;
    friend bool operator==(const FormatDescription &, const FormatDescription &) = default;
};

// One captured video sample: the frame's pixels with their format and timing.
class SampleBuffer {
public:
    std::shared_ptr<PixelBuffer> imageBuffer;
    std::optional<FormatDescription> formatDescription;
    std::optional<SampleTimingInfo> timing; // of the buffer's one sample
    MediaTime outputPresentationTimeStamp;  // after edits and speed changes; may differ from timing

    // A sample that shares nothing with this one: a deep copy of the image buffer, the same
    // format description, and timing whose presentation time stamp is this buffer's output
    // presentation time stamp. Nothing (after a console line saying why) when a piece is missing.
    std::optional<SampleBuffer> deepCopy() const;

    // The frame as an image; nothing without an image buffer.
    std::optional<QImage> imageFromSampleBuffer() const;
};

} // namespace kelvo
