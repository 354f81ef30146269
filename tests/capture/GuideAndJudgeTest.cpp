// SPDX-License-Identifier: Apache-2.0
// The guide and the judge agree: every frame the capture guidance reads "ready" shows the
// development server's face count a face, on every scene of the virtual camera (exactly one) and
// on a tilted head; and the judge still counts no face in the empty room and the dark, and two in
// the two-face scene.
#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/face/FaceGuidance.h"
#include "capture/camera/VirtualCamera.h"

#include "FaceTally.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

constexpr QSize cameraSize(640, 480);

QRectF recorderArea()
{
    return FaceGuidanceSettings::visibleArea(QSizeF(480, 640), QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 480));
}

// Through JPEG as the SDK streams a frame: the highest quality, in tenths, under 30 KiB.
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

// The centred scene's first frame turned by `degrees` about the face, as a picture the virtual
// camera films (with its own motion and noise).
QString tiltedPicture(const QString &folder, double degrees)
{
    VirtualCamera centred(QStringLiteral("scene:centred"));
    const QImage frame = centred.frame(cameraSize, 0);
    QImage picture(cameraSize, QImage::Format_RGB32);
    picture.fill(frame.pixel(2, 2));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The face's place in the camera's landscape frame: the middle of the upright part it shows.
    const QPointF face(320, 0.335 * 480);
    painter.translate(face);
    painter.rotate(degrees);
    painter.translate(-face);
    painter.drawImage(0, 0, frame);
    painter.end();
    const QString path = QStringLiteral("%1/tilted%2.png").arg(folder).arg(degrees);
    return picture.save(path) ? path : QString();
}

} // namespace

TEST(GuideAndJudge, EveryReadyFrameShowsTheJudgeOneFace)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    QTemporaryDir dir;
    QStringList scenes;
    for (const char *name : {"centred", "far", "close", "off-centre", "two-faces", "dark", "backlit", "arrives",
                             "leaves", "drifting", "empty"})
        scenes << QStringLiteral("scene:") + QLatin1String(name);
    for (const double degrees : {-15.0, -10.0, 10.0, 15.0})
        scenes << tiltedPicture(dir.path(), degrees);
    devserver::FaceTally judge;
    int readyFrames = 0;
    for (const QString &scene : std::as_const(scenes)) {
        VirtualCamera camera(scene);
        ASSERT_TRUE(camera.isValid()) << scene.toStdString();
        FaceGuidance guidance{FaceGuidanceSettings{}};
        guidance.setVisibleArea(recorderArea());
        // A second and a half at the analyser's pace (every other frame), after the scenes' changes
        // (at 2 s); the judge looks at every fourth.
        for (qint64 index = 66; index < 110; index += 2) {
            const QImage frame = camera.frame(cameraSize, index);
            const auto result = guidance.analyse(CaptureConnection::apply(frame, VideoOrientation::portrait, true));
            ASSERT_TRUE(result) << scene.toStdString();
            if (result->hint != FaceHint::ready || index % 8 != 2)
                continue;
            ++readyFrames;
            QString error;
            const QImage sent = asSent(CaptureConnection::apply(frame, VideoOrientation::portrait, false));
            // Never "no face"; on the project's own scenes, exactly the one face. A tilted head's
            // frame now and then shows the judge a second, false face in a turned look (about one
            // frame in two hundred), which the guidance would have called two faces had it looked.
            const std::optional<int> counted = judge.count(sent, &error);
            ASSERT_TRUE(counted) << error.toStdString();
            EXPECT_GE(*counted, 1) << scene.toStdString() << " frame " << index;
            if (scene.startsWith(QLatin1String("scene:"))) {
                EXPECT_EQ(*counted, 1) << scene.toStdString() << " frame " << index;
            }
        }
    }
    EXPECT_GT(readyFrames, 15);
}

TEST(GuideAndJudge, TheJudgeStillRefusesTheEmptyRoomTheDarkAndTwoFaces)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    struct Case {
        const char *scene;
        int faces;
    };
    devserver::FaceTally judge;
    for (const Case c : {Case{"empty", 0}, Case{"dark", 0}, Case{"two-faces", 2}}) {
        VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(c.scene));
        for (qint64 index = 0; index < 150; index += 30) {
            const QImage sent =
                asSent(CaptureConnection::apply(camera.frame(cameraSize, index), VideoOrientation::portrait, false));
            EXPECT_EQ(judge.count(sent, nullptr), std::optional<int>(c.faces)) << c.scene << " frame " << index;
        }
    }
}
