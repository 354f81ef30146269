#pragma once

#include <QByteArray>
#include <QImage>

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

// One JPEG at a libjpeg quality (1..100); empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality);

} // namespace kelvo
