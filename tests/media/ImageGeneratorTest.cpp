// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"

#include "media/ImageGenerator.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

using test::clips;
using test::frameCode;

TEST(ImageGenerator, ReadsDurationTrackAndFrameRateOfEachKindOfFile)
{
    struct Case {
        const char *name;
        QString path;
        bool valid;
        bool hasVideo;
        double seconds; // NaN: no duration
        double frameRate;
    };
    const Case cases[] = {
        {"150 frames at 30 fps", clips().frames150, true, true, 5.0, 30.0},
        {"4.9 s at 29.97 fps", clips().ntsc49, true, true, 4.905, 30000.0 / 1001.0},
        {"sound only", clips().audioOnly, true, false, 1.0, 0.0},
        {"not a movie", clips().notMedia, false, false, std::nan(""), 0.0},
        {"missing file", QStringLiteral("/nonexistent/clip.mp4"), false, false, std::nan(""), 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageGenerator generator(c.path);
        EXPECT_EQ(generator.isValid(), c.valid) << generator.errorString().toStdString();
        EXPECT_EQ(generator.hasVideoTrack(), c.hasVideo);
        if (std::isnan(c.seconds)) {
            EXPECT_TRUE(std::isnan(generator.duration().seconds()));
        } else {
            EXPECT_NEAR(generator.duration().seconds(), c.seconds, 0.002);
        }
        EXPECT_NEAR(generator.nominalFrameRate(), c.frameRate, 1e-9);
        if (!c.hasVideo) {
            EXPECT_FALSE(generator.image(MediaTime{0, 1000}).has_value());
        }
    }
}

TEST(ImageGenerator, GivesTheFrameShownAtExactlyTheAskedTime)
{
    ImageGenerator generator(clips().frames150);
    ASSERT_TRUE(generator.isValid());
    const qint32 timescale = generator.duration().timescale;
    ASSERT_GT(timescale, 0);
    auto at = [&](double seconds) { return MediaTime{qint64(std::llround(seconds * timescale)), timescale}; };

    // Forward, with a jump past several key frames, then back again (a seek), then a time
    // inside a frame's span, and one past the end; and forward again after forgetting the
    // position, which seeks too.
    const struct {
        double seconds;
        int frame;
        bool rewind = false;
    } steps[] = {
        {0.0, 0},        {1.0 / 30, 1},           {10.0 / 30, 10},       {136.0 / 30, 136},
        {24.0 / 30, 24}, {(52.0 + 0.5) / 30, 52}, {149.0 / 30, 149},     {60.0, 149},
        {0.0, 0},        {1.0 / 30, 1, true},     {95.0 / 30, 95, true}, {96.0 / 30, 96},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.seconds);
        if (step.rewind)
            generator.rewind();
        QString error;
        const std::optional<QImage> image = generator.image(at(step.seconds), &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        EXPECT_EQ(image->size(), QSize(160, 120));
        EXPECT_EQ(frameCode(*image), step.frame);
    }
}

// Pictures share pixel buffers only once a picture is gone: every picture still held keeps its
// own frame while later ones are decoded, also after the generator itself is gone, and a picture
// written to keeps the change to itself.
TEST(ImageGenerator, EachPictureKeepsItsOwnPixelsWhileItIsHeld)
{
    std::vector<QImage> held;
    std::vector<QImage> copies;
    {
        ImageGenerator generator(clips().frames150);
        ASSERT_TRUE(generator.isValid());
        const qint32 timescale = generator.duration().timescale;
        for (int frame = 0; frame < 40; ++frame) {
            std::optional<QImage> image = generator.image(MediaTime{qint64(frame) * timescale / 30, timescale});
            ASSERT_TRUE(image.has_value());
            ASSERT_EQ(frameCode(*image), frame);
            // Every third picture is kept; the others go at once, so their buffers come back.
            if (frame % 3 == 0) {
                held.push_back(*image);
                copies.push_back(image->copy());
            }
        }
        QImage written = held.front();
        written.fill(Qt::red);
        EXPECT_NE(written, copies.front());
    }
    ASSERT_EQ(held.size(), copies.size());
    for (size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frameCode(held[i]), int(i) * 3);
        EXPECT_EQ(held[i], copies[i]);
    }
}

// A 480×360 camera's frames turned upright are 270 pixels wide: a row of 1080 bytes, which the
// converter's wide stores overrun unless the picture leaves it room.
TEST(ImageGenerator, GivesFramesWhoseRowsAreNoMultipleOfSixteenPixels)
{
    ImageGenerator generator(clips().narrow);
    ASSERT_TRUE(generator.isValid());
    const qint32 timescale = generator.duration().timescale;
    std::vector<QImage> held;
    for (int frame = 0; frame < 10; ++frame) {
        std::optional<QImage> image = generator.image(MediaTime{qint64(frame) * timescale / 30, timescale});
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(270, 360));
        // Keep some, let some go, so that buffers are taken back and handed out again.
        if (frame % 2 == 0)
            held.push_back(*image);
    }
}

TEST(ImageGenerator, TurnsFramesOfARotatedTrackUpright)
{
    ImageGenerator generator(clips().rotated);
    ASSERT_TRUE(generator.isValid());
    EXPECT_EQ(generator.rotation(), 270);
    const qint32 timescale = generator.duration().timescale;
    for (int frame : {0, 5, 77}) {
        const std::optional<QImage> image = generator.image(MediaTime{qint64(frame) * timescale / 30, timescale});
        ASSERT_TRUE(image.has_value());
        // Upright, the picture stands on its short side; the code strip runs up its left edge,
        // as the ffmpeg tool's own autorotation shows it.
        EXPECT_EQ(image->size(), QSize(120, 160));
        EXPECT_EQ(frameCode(image->transformed(QTransform().rotate(90))), frame);
    }
}

} // namespace
} // namespace kelvo
