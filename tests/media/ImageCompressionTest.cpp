// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"
#include "TestSupport.h"

#include "media/ImageCompression.h"
#include "media/ImageGenerator.h"

#include <set>

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

TEST(CompressTo, TakesTheHighestQualityStrictlyBelowTheBound)
{
    // A picture whose best JPEG is exactly a whole number of KiB: at that bound the best JPEG
    // is refused (the test is "strictly less"), one KiB more and it is taken.
    QImage image;
    QByteArray best;
    for (quint32 seed = 1; seed < 20000 && best.isEmpty(); ++seed) {
        QImage candidate = noise(24, 24 + int(seed % 8), seed);
        QByteArray jpeg = encodeJpeg(candidate, 100);
        if (jpeg.size() % 1024 == 0) {
            image = candidate;
            best = jpeg;
        }
    }
    ASSERT_FALSE(best.isEmpty()) << "no picture with a JPEG of a whole number of KiB";
    const int kb = int(best.size() / 1024);

    QByteArray nextBelow;
    for (int quality : {90, 80, 70, 60, 50, 40, 30, 20, 10, 1}) {
        nextBelow = encodeJpeg(image, quality);
        if (nextBelow.size() < best.size())
            break;
    }
    const QByteArray atBound = compressTo(image, kb);
    EXPECT_TRUE(isJpeg(atBound));
    EXPECT_EQ(atBound, nextBelow);
    EXPECT_EQ(compressTo(image, kb + 1), best);
}

TEST(CompressTo, StepsDownInTenthsThenFallsBackToPng)
{
    const QImage photo(test::testDataPath(QStringLiteral("face-portrait.png")));
    ASSERT_FALSE(photo.isNull());

    // The qualities tried, in order: 1.0, 0.9, ... as libjpeg qualities, ending at 1.
    QList<int> tried;
    for (double q = 1.0; q > 0; q -= 0.1)
        tried.append(jpegQuality(q));
    EXPECT_EQ(tried, (QList<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 1}));

    // For a range of bounds, the result is the first of those JPEGs under the bound.
    QList<QByteArray> jpegs;
    for (int quality : tried)
        jpegs.append(encodeJpeg(photo, quality));
    for (int kb : {1000, 60, 40, 30, 20, 12}) {
        SCOPED_TRACE(kb);
        QByteArray expected;
        for (const QByteArray &jpeg : jpegs) {
            if (jpeg.size() < kb * 1024) {
                expected = jpeg;
                break;
            }
        }
        const QByteArray result = compressTo(photo, kb);
        if (expected.isEmpty()) {
            EXPECT_TRUE(isPng(result));
        } else {
            EXPECT_EQ(result, expected);
        }
    }

    // Nothing fits under 0 bytes: the PNG, whatever its size, and it decodes to the picture.
    const QByteArray png = compressTo(photo, 0);
    ASSERT_TRUE(isPng(png));
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32), photo.convertToFormat(QImage::Format_RGB32));

    // A null picture encodes to nothing at all.
    EXPECT_TRUE(compressTo(QImage(), 30).isEmpty());
}

// The frames of a clip, compressed in turn by one FrameCompressor, come out byte for byte as the
// plain descending search over tjCompress2's JPEGs gives them: the same quality for every frame,
// and the PNG where nothing fits. The bounds put the answer at many heights of the scale, and
// jump between them, so the search has to move both ways.
TEST(FrameCompressor, MatchesThePlainDescendingSearchOnEveryFrame)
{
    struct Case {
        const char *name;
        QString clip;
        QRect crop;              // empty: the whole frame; odd sizes pad the colour planes
        std::vector<int> bounds; // kB, one per frame in turn
    };
    const Case cases[] = {
        {"frames150", test::clips().frames150, {}, {4, 4, 3, 2, 2, 6, 1, 8, 3}},
        {"odd-sized crop", test::clips().frames150, QRect(3, 5, 157, 93), {2, 1, 3, 2, 0, 2}},
        {"a width of whole blocks, a height that is not", test::clips().frames150, QRect(0, 3, 144, 101), {2, 3}},
        {"rotated", test::clips().rotated, {}, {3, 3, 5, 2}},
    };
    std::set<int> stepsSeen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageGenerator generator(c.clip);
        ASSERT_TRUE(generator.isValid());
        const MediaTime duration = generator.duration();
        const int frames = int(duration.seconds() * 30);
        // One compressor per bound, each fed every frame in order, as a transfer feeds its own.
        std::map<int, std::unique_ptr<FrameCompressor>> compressors;
        for (int frame = 0; frame < frames; ++frame) {
            std::optional<QImage> picture =
                generator.image({qint64(frame) * duration.timescale / 30, duration.timescale});
            ASSERT_TRUE(picture.has_value()) << frame;
            const QImage image = c.crop.isEmpty() ? *picture : picture->copy(c.crop);
            const int kb = c.bounds[size_t(frame) % c.bounds.size()];
            std::unique_ptr<FrameCompressor> &compressor = compressors[kb];
            if (!compressor)
                compressor = std::make_unique<FrameCompressor>(kb);
            const QByteArray result = compressor->compress(image);

            int expectedStep = -1;
            QByteArray expected;
            for (size_t step = 0; step < jpegQualitySteps().size(); ++step) {
                QByteArray jpeg = encodeJpeg(image, jpegQualitySteps()[step]);
                if (!jpeg.isEmpty() && jpeg.size() < kb * 1024) {
                    expected = jpeg;
                    expectedStep = int(step);
                    break;
                }
            }
            ASSERT_EQ(compressor->lastStep(), expectedStep) << "frame " << frame << ", " << kb << " kB";
            if (expectedStep < 0)
                ASSERT_TRUE(isPng(result)) << frame;
            else
                ASSERT_EQ(result, expected) << frame;
            stepsSeen.insert(expectedStep);
        }
    }
    // The bounds reached the top, the middle and the bottom of the scale, and the PNG.
    EXPECT_GE(stepsSeen.size(), 5u);
    EXPECT_TRUE(stepsSeen.count(-1));
}

} // namespace
} // namespace kelvo
