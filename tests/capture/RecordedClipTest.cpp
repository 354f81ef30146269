// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "ClipJudgeFixture.h"
#include "MovieProbe.h"
#include "StreamTestSupport.h"

#include "capture/face/FaceDetector.h"
#include "capture/encode/VideoRecorder.h"
#include "media/ImageGenerator.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FinishedRecordings;
using test::waitUntil;

// Records `seconds` with the recorder screen's setup (front camera, portrait, 640×480) from the
// virtual camera filming `scene`; returns the file and the time between start and stop.
struct Recording {
    QString path;
    double seconds = 0;
};

// `scene` is the whole KELVO_CAMERA value, such as "virtual:empty" or "virtual:" followed by a
// resource path.
Recording record(const QByteArray &scene, int milliseconds)
{
    test::ScopedVariable camera("KELVO_CAMERA", scene);
    FinishedRecordings delegate;
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
    recorder.setDelegate(&delegate);
    recorder.startPreview();
    // Recording starts only after the preview has shown a frame, so the camera is already filming.
    EXPECT_TRUE(waitUntil([&] { return recorder.previewLayer()->shownFrames() > 0; }));
    QElapsedTimer clock;
    recorder.startRecording();
    // The clock starts just after startRecording and is read just after stopRecording, giving the
    // time the movie's duration is checked against.
    clock.start();
    test::spin(std::chrono::milliseconds(milliseconds));
    recorder.stopRecording();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Allows up to 60 s for the finished file to be reported.
    EXPECT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }, std::chrono::seconds(60)));
    recorder.stopPreview();
    // With no report, the path is empty, and each caller's ASSERT_FALSE on it stops the test.
    if (delegate.calls.isEmpty())
        return {};
    EXPECT_FALSE(delegate.calls.first().error.has_value());
    return {delegate.calls.first().url.toLocalFile(), seconds};
}

class RecordedClipTest : public test::ClipJudgeFixture {};

TEST_F(RecordedClipTest, AFiveSecondRecordingIsAPortraitMainProfileMp4ThatPassesTheLivenessJudgement)
{
    // The whole portrait, close up: a scene with detail everywhere, so the bit rate shows what
    // the rate control aims at (on a plain wall an encoder rightly spends less).
    const Recording clip = record("virtual::/kelvo/camera/face-portrait.png", 5000);
    ASSERT_FALSE(clip.path.isEmpty());
    const test::MovieProbe probe = test::MovieProbe::read(clip.path);
    ASSERT_TRUE(probe.opened);
    EXPECT_TRUE(probe.formatName.contains(QStringLiteral("mp4"))) << probe.formatName.toStdString();
    EXPECT_TRUE(probe.indexAtFront);
    EXPECT_EQ(probe.codecName, QStringLiteral("h264"));
    EXPECT_EQ(probe.profile, FF_PROFILE_H264_MAIN);
    // The 640×480 landscape camera frames are stored turned to portrait, 480×640.
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(480, 640));
    // The duration must match the measured time to within one frame at 30 a second, plus 2 ms.
    EXPECT_NEAR(probe.durationSeconds, clip.seconds, 1.0 / 30 + 0.002);
    // The video bit rate may be up to 20 % either side of the expected rate.
    EXPECT_NEAR(double(probe.videoBitRate), 1998848.0, 1998848.0 * 0.2);

    // Every second of it shows the one face, upright.
    ImageGenerator frames(clip.path);
    ASSERT_TRUE(frames.isValid());
    for (const double second : {0.2, 1.5, 2.5, 3.5, 4.8}) {
        SCOPED_TRACE(second);
        // Times are in six-hundredths of a second: 0.2 s becomes 120/600.
        const std::optional<QImage> frame = frames.image(MediaTime{qint64(second * 600), 600});
        ASSERT_TRUE(frame.has_value());
        const std::optional<QList<QRectF>> faces = FaceDetector::detectFaces(*frame);
        ASSERT_TRUE(faces.has_value());
        EXPECT_EQ(faces->size(), 1);
    }

    for (const char *mode : {"full", "compact", "video"}) {
        SCOPED_TRACE(mode);
        // Signs in again before each of the three judgements.
        signIn();
        const auto [status, body] = judge(clip.path, mode);
        EXPECT_EQ(status, 200) << body.toStdString();
    }
    QFile::remove(clip.path);
}

TEST_F(RecordedClipTest, ARecordingOfTheEmptySceneFailsTheLivenessJudgement)
{
    const Recording clip = record("virtual:empty", 5000);
    ASSERT_FALSE(clip.path.isEmpty());
    ImageGenerator frames(clip.path);
    const std::optional<QImage> frame = frames.image(MediaTime{600, 600});
    ASSERT_TRUE(frame.has_value());
    // If detection fails, value_or gives a list with one rectangle, so a failed detection can't
    // pass as no face.
    EXPECT_EQ(FaceDetector::detectFaces(*frame).value_or(QList<QRectF>{QRectF()}).size(), 0);

    const auto [status, body] = judge(clip.path, "video");
    EXPECT_NE(status, 200);
    // The server's refusal must say why: its body names "No face".
    EXPECT_TRUE(body.contains(QStringLiteral("No face"))) << body.toStdString();
    QFile::remove(clip.path);
}

} // namespace
} // namespace kelvo
