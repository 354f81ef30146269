// SPDX-License-Identifier: Apache-2.0
// The real camera path (Qt Multimedia's QCamera, QMediaCaptureSession and QVideoSink through its
// GStreamer backend) filming the test camera, and what it must survive: unplugging, a camera that
// cannot open, one that sends nothing.
#include "CaptureTestSupport.h"
#include "ClipJudgeFixture.h"
#include "FakeCamera.h"
#include "MovieProbe.h"
#include "StreamTestSupport.h"

#include "capture/clips/ClipDirectory.h"
#include "capture/camera/QtCameraSource.h"
#include "capture/encode/VideoRecorder.h"
#include "i18n/LocalizeStrings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>

#include <atomic>
#include <mutex>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeCamera;
using test::FinishedRecordings;
using test::waitUntil;

// The watchdog's time in these tests: long enough for the camera's first frame on a loaded
// machine (or under a sanitizer), short enough to keep the tests quick.
constexpr std::chrono::milliseconds frameTimeout = 1500ms;
// How late the error may come after the time-out: the watchdog looks every 100 ms, then the
// main queue delivers; a loaded machine adds its own.
constexpr std::chrono::milliseconds errorSlack = 1500ms;

TEST(FakeCameraTest, QtListsItOnceWithOneFormatPerSizeAtThirtyFramesASecond)
{
    int listed = 0;
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        listed += camera.description() == QLatin1String(FakeCamera::name) ? 1 : 0;
    ASSERT_EQ(listed, 1) << "the test camera's plugin was not loaded from " KELVO_FAKE_CAMERA_DIR;
    const QList<QCameraFormat> formats = FakeCamera::device()->videoFormats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].resolution(), QSize(640, 480));
    EXPECT_EQ(formats[1].resolution(), QSize(1280, 720));
    for (const QCameraFormat &format : formats)
        EXPECT_EQ(format.maxFrameRate(), 30.0f);
}

// Frames a source hands over, from whatever thread.
struct FrameLog {
    std::mutex mutex;
    QList<QSize> sizes;
    QList<qint64> times;
    QImage last;
    std::atomic<int> count{0};

    CameraSource::FrameHandler handler()
    {
        return [this](const QImage &frame, qint64 time) {
            std::lock_guard lock(mutex);
            sizes.append(frame.size());
            times.append(time);
            last = frame;
            ++count;
        };
    }
};

TEST(QtCameraSourceTest, FilmsThePortraitAtTheWantedSizeAndNothingAfterStop)
{
    const std::optional<QCameraDevice> device = FakeCamera::device();
    ASSERT_TRUE(device.has_value());
    // The preset sizes: one the camera has, one it has not (scaled and cut to it), the large one.
    for (const QSize wanted : {QSize(640, 480), QSize(480, 360), QSize(1280, 720)}) {
        SCOPED_TRACE(wanted.width());
        QtCameraSource source(*device);
        FrameLog log;
        ASSERT_TRUE(source.start(wanted, log.handler())) << source.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return log.count > 0; }, 5s));
        const int first = log.count;
        test::spin(1000ms);
        // Frames keep coming (how fast depends on the machine: the camera's rate is its format's).
        EXPECT_GT(log.count - first, 5);
        source.stop();
        const int atStop = log.count;
        test::spin(300ms); // the camera still sends for a while: none of it may arrive
        EXPECT_EQ(log.count, atStop);

        std::lock_guard lock(log.mutex);
        for (const QSize size : std::as_const(log.sizes))
            ASSERT_EQ(size, wanted);
        for (qsizetype i = 1; i < log.times.size(); ++i)
            ASSERT_GT(log.times[i], log.times[i - 1]);
        // The portrait, not an empty picture: the middle is lit and differs from the corner.
        const QImage frame = log.last;
        EXPECT_NE(frame.pixel(frame.width() / 2, frame.height() / 2), frame.pixel(2, 2));
        EXPECT_GT(qGray(frame.pixel(frame.width() / 2, frame.height() / 3)), 40);
    }
}

// A recorder as the recorder screen makes it (front camera, portrait, 640×480) on the test
// camera, with the watchdog's time of these tests.
class RealCameraRecorderTest : public ::testing::Test {
protected:
    test::ScopedVariable camera{"KELVO_CAMERA", "qt"};
    test::SettingsSandbox settings;
    test::FakeCameraReset reset;
    FinishedRecordings delegate;
    std::unique_ptr<VideoRecorder> recorder;

    void SetUp() override
    {
        ASSERT_TRUE(FakeCamera::device().has_value());
        recorder = std::make_unique<VideoRecorder>(CaptureDevicePosition::front, SessionPreset::vga640x480);
        recorder->sharedCaptureSession()->setFrameTimeout(frameTimeout);
        recorder->setDelegate(&delegate);
    }
    void TearDown() override
    {
        if (recorder)
            recorder->stopPreview();
        recorder.reset();
        test::drainMainQueue();
        for (const FinishedRecordings::Call &call : std::as_const(delegate.calls)) {
            if (call.url.isLocalFile())
                QFile::remove(call.url.toLocalFile());
        }
    }

    quint64 shown() const { return recorder->previewLayer()->shownFrames(); }
    bool previewMoves(std::chrono::milliseconds within = 5s)
    {
        const quint64 before = shown();
        return waitUntil([&] { return shown() > before + 3; }, within);
    }
    // The camera error as the delegate hears it: no file, the camera-unavailable text.
    static bool isCameraError(const FinishedRecordings::Call &call)
    {
        return call.error
               && call.error->localizedDescription() == LocalizeStrings::CommonStrings::cameraIsNotAvailable()
               && !QFileInfo::exists(call.url.toLocalFile());
    }
    // Records for `duration`; the finished call.
    std::optional<FinishedRecordings::Call> record(std::chrono::milliseconds duration)
    {
        const qsizetype before = delegate.calls.size();
        recorder->startRecording();
        test::spin(duration);
        recorder->stopRecording();
        if (!waitUntil([&] { return delegate.calls.size() > before; }, 30s))
            return std::nullopt;
        return delegate.calls.last();
    }
};

TEST_F(RealCameraRecorderTest, UnpluggedWhileRecordingOrPreviewingGivesOneCameraErrorNoFileAndRecovers)
{
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "preview");
        delegate.calls.clear();
        recorder->startPreview();
        ASSERT_TRUE(previewMoves());
        QString clip;
        if (recording) {
            recorder->startRecording();
            ASSERT_TRUE(waitUntil([&] { return recorder->movieFileOutput()->isRecording(); }));
            clip = recorder->movieFileOutput()->outputFileURL().toLocalFile();
            test::spin(400ms);
        }
        QElapsedTimer clock;
        clock.start();
        FakeCamera::set(FakeCamera::State::unplugged);
        ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }, frameTimeout * 4));
        EXPECT_LT(clock.elapsed(), (frameTimeout + errorSlack).count());
        test::spin(frameTimeout + 500ms); // still unplugged: no second error
        ASSERT_EQ(delegate.calls.size(), 1);
        EXPECT_TRUE(isCameraError(delegate.calls.first()));
        EXPECT_TRUE(recorder->sharedCaptureSession()->isCameraSilent());
        if (recording) {
            EXPECT_FALSE(QFileInfo::exists(clip)) << "the broken clip stayed: " << clip.toStdString();
        }
        // A start while the camera is silent is the same camera error.
        delegate.calls.clear();
        recorder->startRecording();
        ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));
        EXPECT_TRUE(isCameraError(delegate.calls.first()));

        // Plugged in again, the alert's button starts the preview: the camera films and records.
        FakeCamera::set(FakeCamera::State::ok);
        recorder->startPreview();
        ASSERT_TRUE(previewMoves());
        EXPECT_FALSE(recorder->sharedCaptureSession()->isCameraSilent());
        delegate.calls.clear();
        const std::optional<FinishedRecordings::Call> call = record(1000ms);
        ASSERT_TRUE(call.has_value());
        EXPECT_FALSE(call->error.has_value());
        EXPECT_GT(test::MovieProbe::read(call->url.toLocalFile()).frameCount, 20);
        recorder->stopPreview();
    }
}

TEST_F(RealCameraRecorderTest, ACameraThatCannotOpenOrSendsNothingIsTheCameraErrorWithinTheWatchdogsTime)
{
    for (const FakeCamera::State state : {FakeCamera::State::broken, FakeCamera::State::unplugged}) {
        SCOPED_TRACE(int(state));
        delegate.calls.clear();
        FakeCamera::set(state);
        QElapsedTimer clock;
        clock.start();
        recorder->startPreview();
        ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }, frameTimeout * 4));
        EXPECT_LT(clock.elapsed(), (frameTimeout + errorSlack).count());
        EXPECT_TRUE(isCameraError(delegate.calls.first()));
        EXPECT_EQ(shown(), 0u);
        EXPECT_FALSE(recorder->sharedCaptureSession()->lastError().isEmpty());
        recorder->stopPreview();
        // Stopped, the camera is not watched: no further error.
        test::spin(frameTimeout + 300ms);
        EXPECT_EQ(delegate.calls.size(), 1);
    }
    // Mended, the next start of the preview films.
    FakeCamera::set(FakeCamera::State::ok);
    recorder->startPreview();
    EXPECT_TRUE(previewMoves());
}

TEST_F(RealCameraRecorderTest, TheClipIsPrivateWhileItIsRecorded)
{
    recorder->startPreview();
    ASSERT_TRUE(previewMoves());
    recorder->startRecording();
    ASSERT_TRUE(waitUntil([&] { return recorder->movieFileOutput()->isRecording(); }));
    test::spin(300ms);
    const QString clip = recorder->movieFileOutput()->outputFileURL().toLocalFile();
    const auto mode = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(clip), 0600) << clip.toStdString();
    EXPECT_EQ(mode(QFileInfo(clip).path()), 0700);
    EXPECT_EQ(mode(ClipDirectory::rootPath()), 0700);
    EXPECT_EQ(QFileInfo(clip).dir().dirName().size(), 10);
    EXPECT_TRUE(QFileInfo(QFileInfo(clip).path()).path() == ClipDirectory::rootPath());
    recorder->stopRecording();
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }, 30s));
    EXPECT_FALSE(delegate.calls.first().error.has_value());
    EXPECT_EQ(mode(delegate.calls.first().url.toLocalFile()), 0600);
}

// The real camera's clip, sent as the recorder sends it, judged by the development server.
class RealCameraClipTest : public test::ClipJudgeFixture {};

TEST_F(RealCameraClipTest, AFiveSecondRecordingPassesTheLivenessJudgementInEveryMode)
{
    test::ScopedVariable camera("KELVO_CAMERA", "qt");
    ASSERT_TRUE(FakeCamera::device().has_value());
    FinishedRecordings delegate;
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
    recorder.setDelegate(&delegate);
    recorder.startPreview();
    ASSERT_TRUE(waitUntil([&] { return recorder.previewLayer()->shownFrames() > 0; }));
    QElapsedTimer clock;
    recorder.startRecording();
    clock.start();
    test::spin(5000ms);
    recorder.stopRecording();
    const double seconds = clock.nsecsElapsed() / 1e9;
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }, 60s));
    recorder.stopPreview();
    ASSERT_FALSE(delegate.calls.first().error.has_value());
    const QString clip = delegate.calls.first().url.toLocalFile();

    const test::MovieProbe probe = test::MovieProbe::read(clip);
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(480, 640));
    EXPECT_NEAR(probe.durationSeconds, seconds, 0.1);
    for (const char *mode : {"full", "compact", "video"}) {
        SCOPED_TRACE(mode);
        signIn();
        const auto [status, body] = judge(clip, mode);
        EXPECT_EQ(status, 200) << body.toStdString();
    }
    QFile::remove(clip);
}

} // namespace
} // namespace kelvo
