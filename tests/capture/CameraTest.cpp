// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/face/FaceDetector.h"
#include "capture/encode/MovieWriter.h"
#include "capture/camera/VirtualCamera.h"
#include "core/Settings.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

int faceCount(const QImage &image)
{
    // If detection returns no value, the fallback list of two empty rects counts as 2. That
    // matches neither expected count of 0 or 1, so a failed detection can never pass.
    return int(FaceDetector::detectFaces(image).value_or(QList<QRectF>{QRectF(), QRectF()}).size());
}

// Each scene is filmed at frames 0, 1, 2, 45 and 90, so both neighbouring and distant indices are
// checked. Every pair must differ, and the face count is taken after the same portrait turn and
// mirror used elsewhere.
TEST(VirtualCameraTest, FilmsItsSceneWithMotionAndNoiseSoNoTwoFramesAreEqual)
{
    struct Case {
        const char *scene;
        int faces;
    };
    const Case cases[] = {
        {CaptureDevice::faceScene, 1},
        {CaptureDevice::emptyScene, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        VirtualCamera camera(QString::fromLatin1(c.scene));
        ASSERT_TRUE(camera.isValid());
        QList<QImage> frames;
        for (const qint64 index : {0, 1, 2, 45, 90})
            frames.append(camera.frame(QSize(640, 480), index));
        for (qsizetype i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].size(), QSize(640, 480));
            // Starting at i + 1 compares each unordered pair once; five frames give ten
            // comparisons.
            for (qsizetype j = i + 1; j < frames.size(); ++j)
                EXPECT_NE(frames[i], frames[j]) << i << " and " << j;
            EXPECT_EQ(faceCount(CaptureConnection::apply(frames[i], VideoOrientation::portrait, true)), c.faces);
        }
    }
}

TEST(VirtualCameraTest, DeliversThirtyFramesASecondOffTheGuiThreadUntilStopped)
{
    VirtualCamera camera(QString::fromLatin1(CaptureDevice::faceScene));
    std::mutex mutex;
    QList<qint64> times;
    std::atomic<bool> onGuiThread{false};
    ASSERT_TRUE(camera.start(QSize(480, 360), [&](const QImage &frame, qint64 time) {
        // Once any frame arrives on the main thread, the flag stays true.
        onGuiThread = onGuiThread || MainQueue::isMainThread();
        // The callback runs off the GUI thread while the test later reads `times`, so both sides
        // take the same mutex.
        std::lock_guard lock(mutex);
        // Only frames of the requested 480×360 size count toward the rate.
        if (frame.size() == QSize(480, 360))
            times.append(time);
    }));
    test::spin(std::chrono::milliseconds(1000));
    camera.stop();
    std::lock_guard lock(mutex);
    const qsizetype count = times.size();
    // One second at thirty frames a second is about 30 frames; 24 to 32 leaves room for start-up
    // delay and timer jitter.
    EXPECT_GE(count, 24);
    EXPECT_LE(count, 32);
    EXPECT_FALSE(onGuiThread);
    // Timestamps must rise strictly, so no two frames share a time.
    for (qsizetype i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i], times[i - 1]);
    // A further 100 ms of event processing after stop must add no frames.
    test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(times.size(), count); // nothing after stop
}

TEST(VirtualCameraTest, PlaysAClipInALoopAndRefusesWhatItCannotFilm)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    {
        // Ten frames of the portrait, made with the movie writer itself.
        VirtualCamera source(QString::fromLatin1(CaptureDevice::faceScene));
        MovieWriter::Settings settings;
        settings.path = clip;
        settings.frameSize = QSize(320, 240);
        MovieWriter writer(settings, 0);
        for (int i = 0; i < 10; ++i)
            writer.append(source.frame(QSize(320, 240), i), i * 1000000LL / 30);
        std::atomic<bool> done{false};
        writer.finish(10 * 1000000LL / 30, [&](const std::optional<QString> &error) {
            EXPECT_FALSE(error.has_value());
            done = true;
        });
        // The player below reads the file, so the writer's finish callback must have run first.
        ASSERT_TRUE(test::waitUntil([&] { return bool(done); }));
    }
    VirtualCamera player(clip);
    ASSERT_TRUE(player.isValid());
    for (int i = 0; i < 25; ++i) { // past the end and round again
        const QImage frame = player.frame(QSize(640, 480), i);
        ASSERT_EQ(frame.size(), QSize(640, 480));
        // Frames 0, 12 and 24 are checked; the last two lie beyond the ten written frames, so they
        // show the clip looping.
        if (i % 12 == 0) {
            EXPECT_EQ(faceCount(frame), 1) << i;
        }
    }

    QFile text(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Both a file that is not an image and a path that does not exist must be invalid, give a
    // non-empty error, and refuse to start.
    for (const QString &scene : {text.fileName(), dir.filePath(QStringLiteral("missing.png"))}) {
        VirtualCamera camera(scene);
        QString error;
        EXPECT_FALSE(camera.isValid(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(camera.start(QSize(640, 480), {}));
    }
}

TEST(CameraChoiceTest, TheVariableWinsOverTheSettingAndNamesTheScene)
{
    test::SettingsSandbox sandbox;
    const bool hasCamera = !QMediaDevices::videoInputs().isEmpty();
    const QString face = QString::fromLatin1(CaptureDevice::faceScene);
    const QString sheet = QString::fromLatin1(CaptureDevice::signatureScene);
    struct Case {
        // A null array makes ScopedVariable unset the variable, unlike an empty value.
        QByteArray variable; // null: unset
        QString setting;
        bool virtualCamera;
        QString scene; // of the virtual camera, for a picker whose own scene is the sheet
    };
    // A bare "virtual" takes the picker's scene (the sheet), while "virtual:X" names scene X. The
    // variable beats the setting, as the fifth row shows. Unset or "auto" picks a real camera when
    // one exists, otherwise the virtual one with the sheet.
    const QList<Case> cases = {
        {"virtual", {}, true, sheet},
        {"virtual:empty", {}, true, QStringLiteral("empty")},
        {"virtual:/tmp/desk.png", {}, true, QStringLiteral("/tmp/desk.png")},
        {QByteArray(), QStringLiteral("virtual:empty"), true, QStringLiteral("empty")},
        {"virtual", QStringLiteral("virtual:empty"), true, sheet},
        {QByteArray(), {}, !hasCamera, hasCamera ? QString() : sheet},
        {"auto", {}, !hasCamera, hasCamera ? QString() : sheet},
    };
    for (const Case &c : cases) {
        // The label shows the setting when the variable is unset, so each row is identifiable.
        SCOPED_TRACE((c.variable.isNull() ? QByteArray("(unset) ") + c.setting.toUtf8() : c.variable).toStdString());
        test::ScopedVariable variable(CaptureDevice::cameraChoiceVariable, c.variable);
        // The setting is written on every row, even when empty, so one row's value cannot leak
        // into the next.
        Settings::setValue(QString::fromLatin1(CaptureDevice::cameraChoiceKey), c.setting);
        const std::shared_ptr<CaptureDevice> device =
            CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::front, sheet);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->kind() == CaptureDevice::Kind::virtualCamera, c.virtualCamera);
        EXPECT_EQ(device->scene(), c.scene);
        EXPECT_EQ(device->position(), CaptureDevicePosition::front);
    }
    test::ScopedVariable variable(CaptureDevice::cameraChoiceVariable, "virtual");
    // Audio never yields a device, even when the variable asks for the virtual camera.
    EXPECT_EQ(CaptureDevice::defaultDevice(MediaType::audio, CaptureDevicePosition::front), nullptr);
    // Without a picker scene, the back position falls to the face scene.
    EXPECT_EQ(CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::back)->scene(), face);
    if (!hasCamera) {
        // With "qt" and no real camera, there is no fallback and the result is null.
        test::ScopedVariable real(CaptureDevice::cameraChoiceVariable, "qt");
        EXPECT_EQ(CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::front), nullptr);
    }
}

// A 40×30 frame whose left quarter is red and whose top rows are blue.
QImage markedFrame()
{
    QImage frame(40, 30, QImage::Format_RGB32);
    frame.fill(Qt::white);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (x < 10 + 5) // the red band reaches into the portrait middle (x 9..31)
                frame.setPixel(x, y, qRgb(255, 0, 0));
            if (y < 3)
                frame.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    return frame;
}

TEST(CaptureConnectionTest, TurnsAndMirrorsFramesAsItsSettingsSay)
{
    struct Case {
        VideoOrientation orientation;
        bool mirrored;
        QSize size;
        bool redOnLeft;
        bool blueOnTop;
    };
    // landscapeRight keeps 40×30 unchanged, and portrait swaps it to 30×40. portraitUpsideDown and
    // landscapeLeft move red to the right and blue to the bottom. Mirroring only swaps left and
    // right.
    const Case cases[] = {
        {VideoOrientation::landscapeRight, false, QSize(40, 30), true, true},
        {VideoOrientation::landscapeRight, true, QSize(40, 30), false, true},
        {VideoOrientation::portrait, false, QSize(30, 40), true, true},
        {VideoOrientation::portrait, true, QSize(30, 40), false, true},
        {VideoOrientation::portraitUpsideDown, false, QSize(30, 40), false, false},
        {VideoOrientation::landscapeLeft, false, QSize(40, 30), false, false},
    };
    for (const Case &c : cases) {
        // The orientation times ten plus the mirror flag gives each row a distinct trace number.
        SCOPED_TRACE(int(c.orientation) * 10 + int(c.mirrored));
        CaptureConnection connection;
        connection.setVideoOrientation(c.orientation);
        connection.setVideoMirrored(c.mirrored);
        const QImage turned = connection.apply(markedFrame());
        ASSERT_EQ(turned.size(), c.size);
        EXPECT_EQ(connection.outputSize(QSize(40, 30)), c.size);
        // The middle row stays clear of the three blue rows, whichever edge they end up on.
        const int middle = turned.height() / 2;
        // Red above 200 with green below 60 rules out white (green 255) and blue (red 0).
        EXPECT_EQ(qRed(turned.pixel(0, middle)) > 200 && qGreen(turned.pixel(0, middle)) < 60, c.redOnLeft);
        EXPECT_EQ(qRed(turned.pixel(turned.width() - 1, middle)) > 200
                      && qGreen(turned.pixel(turned.width() - 1, middle)) < 60,
                  !c.redOnLeft);
        // The top-centre pixel is blue only when the blue rows stayed at the top.
        EXPECT_EQ(qBlue(turned.pixel(turned.width() / 2, 0)) > 200 && qRed(turned.pixel(turned.width() / 2, 0)) < 60,
                  c.blueOnTop);
    }
}

// The turn and the preview scale a part of each frame where it lies: the result matches scaling a
// copy of the part, it owns its pixels, and the camera's frame is never written to.
TEST(CaptureConnectionTest, APartIsScaledAsACopyOfItWouldBeAndTheCamerasFrameStaysAsItWas)
{
    QImage frame(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y) % 256));
    const QImage untouched = frame.copy();
    struct Case {
        QRect part;
        QSize size;
    };
    const Case cases[] = {
        {QRect(10, 0, 36, 48), QSize(48, 64)}, // the portrait turn: up
        {QRect(3, 5, 50, 30), QSize(20, 12)},  // a preview: down
        {QRect(7, 9, 20, 10), QSize(20, 10)},  // already the size asked
        {QRect(50, 40, 30, 30), QSize(8, 8)},  // partly outside the frame
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part.x());
        QImage scaled = CaptureConnection::scaledPart(frame, c.part, c.size);
        const QImage expected =
            frame.copy(c.part & frame.rect()).scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(scaled.size(), c.size);
        EXPECT_EQ(scaled, expected);
        // Its own pixels: writing to it leaves the frame alone, and it outlives the frame.
        scaled.fill(Qt::black);
        EXPECT_EQ(frame, untouched);
        // Scaling from a copy that is then dropped must still give the expected image, so the
        // result cannot depend on the source's pixel buffer.
        QImage gone = frame.copy();
        const QImage kept = CaptureConnection::scaledPart(gone, c.part, c.size);
        gone = QImage();
        EXPECT_EQ(kept, expected);
    }
    // A part starting at x 70, wholly right of the 64-wide frame, gives a null image.
    EXPECT_TRUE(CaptureConnection::scaledPart(frame, QRect(70, 0, 5, 5), QSize(5, 5)).isNull());
    for (const VideoOrientation orientation : {VideoOrientation::landscapeRight, VideoOrientation::portrait,
                                               VideoOrientation::portraitUpsideDown, VideoOrientation::landscapeLeft}) {
        const QImage turned = CaptureConnection::apply(frame, orientation, true);
        // Every turn, including the unchanged landscapeRight, returns a buffer separate from the
        // camera's frame.
        EXPECT_NE(turned.constBits(), frame.constBits());
        EXPECT_EQ(frame, untouched) << int(orientation);
    }
}

} // namespace
} // namespace kelvo
