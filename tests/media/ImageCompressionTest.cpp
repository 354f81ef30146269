#include "TestSupport.h"

#include "media/ImageCompression.h"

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

} // namespace
} // namespace kelvo
