// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

namespace kelvo {

// The image as a JPEG at the highest quality whose size is strictly below
// expectedSizeInKb × 1024 bytes, else as a PNG whatever its size; empty when the image cannot
// be encoded at all (a null image, for one).
//
// Qualities run 1.0, 0.9, 0.8, ... lowered by 0.1 in double precision while above zero, which
// makes eleven attempts at most (the last at about 1.4e-16). A quality q maps to the
// libjpeg quality round(q × 100) clamped to 1..100: 1.0 is 100, 0.5 is 50, and the final
// near-zero attempt is 1. Chroma is subsampled 4:2:0. An attempt that yields no bytes moves
// on to the next quality. Safe to call from any thread.
QByteArray compressTo(const QImage &image, int expectedSizeInKb);

// The libjpeg quality (1..100) that compressTo uses for a compression quality in 0..1.
int jpegQuality(double quality);

// The libjpeg qualities compressTo tries, highest first.
const std::vector<int> &jpegQualitySteps();

// One JPEG at a libjpeg quality (1..100); empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality);

// compressTo for a run of similar pictures, such as the frames of one clip: the same bytes, found
// with fewer attempts. The picture's colours are converted once for all attempts, and the search
// starts at the quality the previous picture ended on, moving up while the next higher quality
// still fits and down while the current one does not. A JPEG's size grows with its quality, so
// this lands on the quality the descending search takes; neighbouring frames differ little, so it
// usually takes two attempts instead of up to eleven. One object belongs to one thread at a time.
class FrameCompressor {
public:
    explicit FrameCompressor(int expectedSizeInKb);
    ~FrameCompressor();
    FrameCompressor(const FrameCompressor &) = delete;
    FrameCompressor &operator=(const FrameCompressor &) = delete;

    QByteArray compress(const QImage &image);

    // The position in jpegQualitySteps() of the last picture's JPEG; -1 when it went as a PNG.
    int lastStep() const { return m_lastStep; }
    // JPEG encodings made so far.
    int attempts() const { return m_attempts; }

private:
    struct Encoder;
    qint64 m_bound;
    int m_start = 0; // where the next search starts
    int m_lastStep = -1;
    int m_attempts = 0;
    std::unique_ptr<Encoder> m_encoder;
};

} // namespace kelvo
