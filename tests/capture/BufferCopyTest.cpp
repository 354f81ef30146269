// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/PixelBuffer.h"
#include "capture/camera/SampleBuffer.h"

#include <QImage>

#include <cstring>

#include <gtest/gtest.h>

using kelvo::MediaTime;
using kelvo::PixelBuffer;
using kelvo::SampleBuffer;

namespace {

// Fills every byte of each plane, padding included, with i*7 + plane*31 cut to a byte, so planes
// differ from one another and from zeroed memory; for example, byte 2 of plane 1 is 2*7+31 = 45.
PixelBuffer patterned(PixelBuffer::Format format)
{
    PixelBuffer buffer(37, 21, format); // odd sizes: padded strides, rounded-up chroma planes
    for (qsizetype plane = 0; plane < buffer.planeCount(); ++plane) {
        uchar *data = buffer.planeData(plane);
        for (qsizetype i = 0; i < buffer.plane(plane).bytes.size(); ++i)
            data[i] = uchar(i * 7 + plane * 31);
    }
    return buffer;
}

// The copy must match the source in format, size, row stride and every plane's bytes, yet live in
// its own memory. It keeps the intrinsic-matrix attachment but drops the one set with false as its
// third argument.
TEST(PixelBufferCopy, CopiesEveryPlaneIntoFreshMemory)
{
    for (const auto format : {PixelBuffer::Format::BGRA32, PixelBuffer::Format::Gray8, PixelBuffer::Format::NV12,
                              PixelBuffer::Format::I420}) {
        PixelBuffer source = patterned(format);
        source.setAttachment(QString::fromLatin1(PixelBuffer::cameraIntrinsicMatrixKey),
                             QVariantList{1, 0, 0, 0, 1, 0, 0, 0, 1});
        source.setAttachment(QStringLiteral("local"), 5, false);
        const auto copy = source.deepCopy();
        ASSERT_TRUE(copy.has_value());
        ASSERT_EQ(copy->planeCount(), source.planeCount()) << int(format);
        EXPECT_EQ(copy->width(), 37);
        EXPECT_EQ(copy->height(), 21);
        EXPECT_EQ(copy->pixelFormat(), format);
        for (qsizetype plane = 0; plane < source.planeCount(); ++plane) {
            EXPECT_EQ(copy->plane(plane).bytes, source.plane(plane).bytes) << int(format) << " plane " << plane;
            EXPECT_EQ(copy->plane(plane).bytesPerRow, source.plane(plane).bytesPerRow);
            // Distinct plane pointers show that equal bytes come from a copy and not from a shared
            // view of the source.
            EXPECT_NE(copy->planeData(plane), source.planeData(plane));
        }
        // Writing to the source leaves the copy as it was, in every plane.
        const PixelBuffer before = *copy;
        // XOR with 0xFF changes the first byte of each plane whatever its value, so the check
        // below fails if any plane is still shared.
        for (qsizetype plane = 0; plane < source.planeCount(); ++plane)
            source.planeData(plane)[0] ^= 0xFF;
        for (qsizetype plane = 0; plane < source.planeCount(); ++plane)
            EXPECT_EQ(copy->plane(plane).bytes, before.plane(plane).bytes);
        EXPECT_TRUE(copy->attachment(QString::fromLatin1(PixelBuffer::cameraIntrinsicMatrixKey)).isValid());
        EXPECT_FALSE(copy->attachment(QStringLiteral("local")).isValid());
    }
    // A default buffer, and one with zero width, give no copy at all rather than an empty one.
    EXPECT_FALSE(PixelBuffer().deepCopy().has_value());
    EXPECT_FALSE(PixelBuffer(0, 10, PixelBuffer::Format::NV12).deepCopy().has_value());
}

// An RGB32 image must come back from fromImage() and toImage() unchanged; the one odd pixel at (4,
// 2) catches a flipped or shifted picture that a plain fill would hide.
TEST(PixelBufferCopy, ImageRoundTrip)
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(4, 2, qRgb(250, 1, 2));
    const PixelBuffer buffer = PixelBuffer::fromImage(image);
    EXPECT_EQ(buffer.toImage(), image);
    // A grey NV12 frame converts to grey.
    PixelBuffer nv12(4, 4, PixelBuffer::Format::NV12);
    // Chroma at 128 is the neutral midpoint, so any colour cast would make the channels differ;
    // the tolerance of 2 around 128 leaves room for how the 126 luma is scaled.
    std::memset(nv12.planeData(0), 126, size_t(nv12.plane(0).bytes.size()));
    std::memset(nv12.planeData(1), 128, size_t(nv12.plane(1).bytes.size()));
    const QRgb grey = nv12.toImage().pixel(3, 3);
    EXPECT_NEAR(qRed(grey), 128, 2);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
}

// The timing holds a duration of 1/30, a presentation time of 100/600 and a decode time of 90/600.
// A separate output presentation time of 120/600 lets the test tell which time the copy takes.
SampleBuffer sample()
{
    SampleBuffer sample;
    sample.imageBuffer = std::make_shared<PixelBuffer>(patterned(PixelBuffer::Format::NV12));
    sample.formatDescription = kelvo::FormatDescription{PixelBuffer::Format::NV12, 37, 21, {}};
    sample.timing = kelvo::SampleTimingInfo{MediaTime{1, 30}, MediaTime{100, 600}, MediaTime{90, 600}};
    sample.outputPresentationTimeStamp = MediaTime{120, 600};
    return sample;
}

TEST(SampleBufferCopy, CopiesPixelsFormatAndOutputTiming)
{
    const SampleBuffer source = sample();
    const auto copy = source.deepCopy();
    ASSERT_TRUE(copy.has_value());
    ASSERT_TRUE(copy->imageBuffer);
    EXPECT_NE(copy->imageBuffer.get(), source.imageBuffer.get());
    EXPECT_EQ(copy->imageBuffer->plane(1).bytes, source.imageBuffer->plane(1).bytes);
    EXPECT_EQ(copy->formatDescription, source.formatDescription);
    // The copy carries the output time, 120/600 (0.2 s), rather than the sample's own 100/600.
    EXPECT_EQ(copy->timing->presentationTimeStamp, (MediaTime{120, 600}));
    EXPECT_EQ(copy->timing->duration, (MediaTime{1, 30}));
    EXPECT_EQ(copy->timing->decodeTimeStamp, (MediaTime{90, 600}));

    SampleBuffer noImage = sample();
    noImage.imageBuffer.reset();
    SampleBuffer noFormat = sample();
    noFormat.formatDescription.reset();
    SampleBuffer noTiming = sample();
    noTiming.timing.reset();
    // A sample lacking its image, its format or its timing gives no copy.
    for (const SampleBuffer &incomplete : {noImage, noFormat, noTiming})
        EXPECT_FALSE(incomplete.deepCopy().has_value());
}

// The image takes the buffer's 37×21 size; there is no image when the sample has no buffer or only
// an empty one.
TEST(SampleBufferCopy, ImageFromSampleBuffer)
{
    const auto image = sample().imageFromSampleBuffer();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(37, 21));
    SampleBuffer empty;
    EXPECT_FALSE(empty.imageFromSampleBuffer().has_value());
    empty.imageBuffer = std::make_shared<PixelBuffer>();
    EXPECT_FALSE(empty.imageFromSampleBuffer().has_value());
}

} // namespace
