// SPDX-License-Identifier: Apache-2.0
// The verdict's face count: one portrait counts one however the camera frames it, two portraits
// count two even when one is weaker, a face in the dark counts none, and it fails clearly without
// its cascade.

#include "FaceTally.h"
#include "ServerClient.h"

#include "ClipReader.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kelvo::devserver::FaceTally;

namespace {

QImage portrait()
{
    return QImage::fromData(portraitPng());
}

// Through JPEG as the SDK sends a frame: the highest quality, in tenths, under 30 KiB.
QImage asSent(const QImage &frame)
{
    for (int quality = 100; quality > 0; quality -= 10) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", quality);
        if (bytes.size() < 30 * 1024)
            return QImage::fromData(bytes);
    }
    return frame;
}

QImage squeezed(const QImage &frame, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", quality);
    return QImage::fromData(bytes);
}

// Portraits on a frame of `size`: each as high as `scales` says (a fraction of the frame's
// height), side by side from the left and within the frame, the last one mirrored.
QImage scene(QSize size, const QList<double> &scales, bool stretch = false, int shift = 0)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(40, 40, 40));
    QPainter painter(&frame);
    if (stretch) {
        painter.drawImage(QRect(QPoint(0, 0), size), portrait());
        return frame;
    }
    int x = shift;
    for (qsizetype i = 0; i < scales.size(); ++i) {
        const int side = int(size.height() * scales[i]);
        QImage face = portrait().scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (i > 0 && i == scales.size() - 1)
            face = face.mirrored(true, false);
        const int left = scales.size() == 1 ? (size.width() - side) / 2 + shift : x;
        painter.drawImage(left, size.height() - side, face);
        x += side;
    }
    return frame;
}

QImage darkened(QImage frame)
{
    QPainter painter(&frame);
    painter.fillRect(frame.rect(), QColor(0, 0, 0, 215));
    return frame;
}

TEST(FaceTally, CountsThePortraitsInAFrame)
{
    struct Case {
        const char *name;
        QImage frame;
        int faces;
    };
    const Case cases[] = {
        {"640×480, letterboxed", asSent(scene({640, 480}, {1.0})), 1},
        {"640×480, stretched, JPEG quality 15", squeezed(scene({640, 480}, {}, true), 15), 1},
        {"640×480, moved left", asSent(scene({640, 480}, {1.0}, false, -40)), 1},
        {"320×240, JPEG quality 10", squeezed(scene({320, 240}, {1.0}), 10), 1},
        {"240×240", asSent(scene({240, 240}, {1.0})), 1},
        {"1280×720, moved right", asSent(scene({1280, 720}, {1.0}, false, 80)), 1},
        {"480×640, upright", asSent(scene({480, 640}, {0.75})), 1},
        {"two portraits side by side, 640×320", asSent(scene({640, 320}, {1.0, 1.0})), 2},
        {"two portraits side by side, 1280×720", asSent(scene({1280, 720}, {0.85, 0.85})), 2},
        // A smaller second face still counts, down to 13 % of the frame's short side: below that it
        // is too small for the guidance and the judge alike.
        {"a second, weaker face, 1280×720", asSent(scene({1280, 720}, {1.0, 0.6})), 2},
        {"no one", asSent(scene({640, 480}, {})), 0},
        {"the portrait in the dark", asSent(darkened(scene({640, 480}, {1.0}))), 0},
    };
    FaceTally tally;
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(tally.count(c.frame, &error), std::optional<int>(c.faces)) << c.name << " " << error.toStdString();
    }
}

TEST(FaceTally, EveryFrameOfAFilmedPortraitCountsOne)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "needs the ffmpeg program";
    QTemporaryDir dir;
    const QString clip = filmedPortrait(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    // Every fifth frame: six a second cover the whole drift at a fifth of the cost.
    QSet<int> keep;
    for (int i = 0; i < 150; i += 5)
        keep.insert(i);
    const kelvo::devserver::ClipInfo frames = kelvo::devserver::readClip(clip, keep);
    ASSERT_EQ(frames.frames.size(), keep.size()) << frames.error.toStdString();
    FaceTally tally;
    for (auto it = frames.frames.cbegin(); it != frames.frames.cend(); ++it)
        EXPECT_EQ(tally.count(asSent(it.value()), nullptr), std::optional<int>(1)) << "frame " << it.key();
}

TEST(FaceTally, AMissingCascadeOrAnEmptyFrameIsAnError)
{
    FaceTally tally;
    QString error;
    EXPECT_EQ(tally.count(QImage(), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());

    tally.setCascades(QStringLiteral("/nonexistent/search.xml"), {});
    EXPECT_EQ(tally.count(portrait(), &error), std::nullopt);
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/search.xml"))) << error.toStdString();
    tally.setCascades({}, {});
    EXPECT_EQ(tally.count(portrait(), &error), std::optional<int>(1));
}

} // namespace
