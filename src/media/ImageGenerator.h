// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/MediaTime.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

// A movie file opened with FFmpeg and the still frames in it: the asset's duration, its first
// video track and that track's nominal frame rate, and the frame shown at an exact time, turned
// upright by the track's display matrix. Frames asked for in increasing time order are decoded
// forward without seeking.
//
// What the constructor learns (validity, duration, track, rate, rotation) never changes, and its
// readers may run on any thread while another thread takes frames; image() itself is for one
// thread at a time.
class ImageGenerator {
public:
    explicit ImageGenerator(const QString &filePath);
    ~ImageGenerator();
    ImageGenerator(const ImageGenerator &) = delete;
    ImageGenerator &operator=(const ImageGenerator &) = delete;

    // Whether the file could be opened and read as a media asset.
    bool isValid() const;
    QString errorString() const;

    // The asset's duration, in the time base of its first video track when it has one
    // (else microseconds); not valid when the file does not say.
    MediaTime duration() const;
    bool hasVideoTrack() const;
    // Frames per second of the first video track (its average rate); 0 without a track.
    double nominalFrameRate() const;
    // Degrees the decoded pictures are turned clockwise to come out upright (0, 90, 180, 270, ...).
    int rotation() const;

    // The frame shown at exactly `time` (the last frame that starts at or before it; the first
    // frame for a time before it), upright. No image, and the reason in `error`, on failure.
    std::optional<QImage> image(MediaTime time, QString *error = nullptr);

    // Forgets the decoding position: the next image() seeks to the key frame before its time and
    // decodes from there, as a lone random access would.
    void rewind();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kelvo
