// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "MovieProbe.h"
#include "TestSupport.h"

#include "capture/camera/CameraPermission.h"
#include "capture/clips/ClipDirectory.h"
#include "capture/clips/RandomString.h"
#include "capture/encode/VideoRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FinishedRecordings;
using test::waitUntil;
using Status = CameraPermission::AuthorizationStatus;

// The anchors make the whole file name match: exactly twelve ASCII letters or digits, then ".mp4".
// An eleven- or thirteen-character stem fails.
const QRegularExpression recordingName(QStringLiteral("^[a-zA-Z0-9]{12}\\.mp4$"));

// Checks the length and alphabet of randomString at several lengths, then checks that repeated
// draws spread over most of the alphabet.
TEST(RandomStringTest, DrawsEveryCharacterFromLettersAndDigits)
{
    const QRegularExpression alphabet(QStringLiteral("^[a-zA-Z0-9]*$"));
    // Length 0 covers the empty result. The pattern uses `*`, so an empty string matches it, and
    // only the size check constrains that case.
    for (const int length : {0, 1, 12, 200}) {
        const QString text = randomString(length);
        EXPECT_EQ(text.size(), length);
        EXPECT_TRUE(alphabet.match(text).hasMatch()) << text.toStdString();
    }
    // Random, not a fixed pattern: a few thousand draws reach nearly every character.
    QSet<QChar> seen;
    // 100 draws of 50 characters give 5000 characters from a 62-character alphabet (26 + 26 + 10).
    // Requiring at least 60 distinct characters allows two to go unseen but fails a generator
    // stuck on a small subset.
    for (int i = 0; i < 100; ++i) {
        for (const QChar c : randomString(50))
            seen.insert(c);
    }
    EXPECT_GE(seen.size(), 60);
}

// The table expects HD only for an exact 1280 by 720. Any other size falls back to VGA, including
// one dimension off by one, the swapped 720 by 1280, or a missing dimension.
TEST(CameraQualityTest, PicksThePresetWhoseSizeMatchesInBothDimensions)
{
    struct Case {
        std::optional<double> width;
        std::optional<double> height;
        SessionPreset expected;
    };
    const Case cases[] = {
        {1280, 720, SessionPreset::hd1280x720},
        {1280, 719, SessionPreset::vga640x480},
        {std::nullopt, std::nullopt, SessionPreset::vga640x480},
        {640, 480, SessionPreset::vga640x480},
        {720, 1280, SessionPreset::vga640x480},
        {1280, std::nullopt, SessionPreset::vga640x480},
    };
    for (const Case &c : cases) {
        PreviewSize size;
        size.width = c.width;
        size.height = c.height;
        // A missing dimension prints as -1, so each failing case can still be told apart in the
        // message.
        EXPECT_EQ(getCameraQuality(size), c.expected) << c.width.value_or(-1) << "x" << c.height.value_or(-1);
    }
    // An absent PreviewSize is not the same as one whose dimensions are both empty. The former
    // yields medium, while the latter (the third case above) yields VGA.
    EXPECT_EQ(getCameraQuality(std::optional<PreviewSize>()), SessionPreset::medium);
    EXPECT_EQ(presetSize(SessionPreset::vga640x480), QSize(640, 480));
    EXPECT_EQ(presetSize(SessionPreset::hd1280x720), QSize(1280, 720));
}

// Every recorder here films with the virtual camera.
class VideoRecorderTest : public ::testing::Test {
protected:
    // Held as members so the camera variable and the settings sandbox are in place before each
    // test body runs and last until it ends.
    test::ScopedVariable camera{"KELVO_CAMERA", "virtual"};
    test::SettingsSandbox settings;

    // Permission answers scripted by one test would otherwise carry over into the next.
    void TearDown() override { CameraPermission::resetScripted(); }
};

TEST_F(VideoRecorderTest, ConfiguresTheSessionOnlyWhenTheCameraIsAuthorised)
{
    struct Case {
        const char *name;
        Status status;
        bool answer;
        int requests;
        bool configured;
        int suspended; // the queue's suspension count once everything has settled
    };
    const Case cases[] = {
        {"authorised", Status::authorized, true, 0, true, 0},
        {"not determined, then granted", Status::notDetermined, true, 1, true, 0},
        {"not determined, then refused", Status::notDetermined, false, 1, false, 1},
        {"denied", Status::denied, true, 0, false, 0},
        {"restricted", Status::restricted, true, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The status and the answer to a request are scripted before the recorder is built, so
        // whatever the recorder asks for sees them.
        CameraPermission::setScripted(c.status, c.answer);
        FinishedRecordings delegate;
        VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
        // Checked before setDelegate: building the recorder configures nothing, so the counts read
        // later come from setting the delegate.
        EXPECT_EQ(recorder.captureSession()->configurationCount(), 0); // building it configures nothing
        recorder.setDelegate(&delegate);
        // Only the notDetermined cases make a request. The others are decided at once, so they
        // need no waiting.
        if (c.requests > 0) {
            // The answer arrives on another thread; let it do its work.
            ASSERT_TRUE(waitUntil([&] { return CameraPermission::requestCount() > 0; }));
            // The result is ignored because configuration never happens in the refused case, so
            // this wait just runs out at 500 ms. The spin after it lets the queue's suspension
            // count reach its final value.
            waitUntil([&] { return recorder.captureSession()->configurationCount() > 0; },
                      std::chrono::milliseconds(500));
            test::spin(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(CameraPermission::requestCount(), c.requests);
        // In the refused case the session queue stays suspended once (count 1). Every other case
        // ends at 0.
        EXPECT_EQ(recorder.sessionQueue().suspendCount(), c.suspended);
        EXPECT_EQ(recorder.sessionQueue().label(), QStringLiteral("session"));
        CaptureSession &session = *recorder.captureSession();
        EXPECT_EQ(session.configurationCount(), c.configured ? 1 : 0);
        EXPECT_EQ(session.inputs().size(), c.configured ? 1 : 0);
        // ASSERT rather than EXPECT, so the dereferences of the movie output below never run on a
        // null pointer.
        ASSERT_EQ(recorder.movieFileOutput() != nullptr, c.configured);
        if (!c.configured)
            continue;
        EXPECT_EQ(session.sessionPreset(), SessionPreset::vga640x480);
        // The session holds exactly one output, and it is the recorder's movie output.
        EXPECT_EQ(session.outputs(), QList{recorder.movieFileOutput()});
        CaptureConnection *connection = recorder.movieFileOutput()->connection(MediaType::video);
        ASSERT_NE(connection, nullptr);
        EXPECT_TRUE(connection->isEnabled());
        // With the front camera, the connection is expected in portrait orientation and mirrored.
        EXPECT_EQ(connection->videoOrientation(), VideoOrientation::portrait);
        EXPECT_TRUE(connection->isVideoMirrored());
        const MovieFileOutput::VideoSettings settings = recorder.movieFileOutput()->outputSettings(connection);
        EXPECT_EQ(settings.videoCodec, QStringLiteral("h264"));
        // The codec, bit rate and profile are compared verbatim against what the recorder
        // configures.
        EXPECT_EQ(settings.averageBitRate, 1998848);
        EXPECT_EQ(settings.profileLevel, QStringLiteral("main"));
    }
}

TEST_F(VideoRecorderTest, ANewCameraQualityReplacesTheMovieOutputAndStillRecords)
{
    FinishedRecordings delegate;
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
    recorder.setDelegate(&delegate);
    // The first output is kept so the test can show that changing quality creates a distinct
    // output rather than reusing it.
    const std::shared_ptr<MovieFileOutput> first = recorder.movieFileOutput();
    ASSERT_NE(first, nullptr);

    recorder.setCameraQuality(SessionPreset::hd1280x720);
    const std::shared_ptr<MovieFileOutput> second = recorder.movieFileOutput();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    CaptureSession &session = *recorder.captureSession();
    // Two configurations: one when the delegate was set, one for the new quality.
    EXPECT_EQ(session.configurationCount(), 2);
    EXPECT_EQ(session.sessionPreset(), SessionPreset::hd1280x720);
    EXPECT_EQ(session.inputs().size(), 1); // the camera stays; a second one is refused
    EXPECT_EQ(session.outputs(), QList{second});

    // The replacement records, at the new size, turned to portrait.
    recorder.startPreview();
    // Recording starts only after the preview has shown a frame, so frames are already flowing.
    ASSERT_TRUE(waitUntil([&] { return recorder.previewLayer()->shownFrames() > 0; }));
    recorder.startRecording();
    // Frames that reach the preview after the start reach the recording too: wait for some rather
    // than for a fixed time, which a slow machine (or a sanitizer build) may spend on one frame.
    const quint64 shownAtStart = recorder.previewLayer()->shownFrames();
    // The fixed 700 ms gives the clip a minimum length on a fast machine. The wait after it adds
    // the floor of ten more shown frames.
    test::spin(std::chrono::milliseconds(700));
    ASSERT_TRUE(waitUntil([&] { return recorder.previewLayer()->shownFrames() >= shownAtStart + 10; },
                          std::chrono::seconds(30)));
    recorder.stopRecording();
    // The delegate hears about the finished file asynchronously after stop, hence the wait of up
    // to 30 s for its call.
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }, std::chrono::seconds(30)));
    recorder.stopPreview();
    ASSERT_EQ(delegate.calls.size(), 1);
    const FinishedRecordings::Call &call = delegate.calls.first();
    EXPECT_FALSE(call.error.has_value());
    EXPECT_TRUE(call.hadOutput);
    // The finish callback is delivered on the main thread, even though recording work runs
    // elsewhere.
    EXPECT_TRUE(call.onMainThread);
    const test::MovieProbe probe = test::MovieProbe::read(call.url.toLocalFile());
    // HD is 1280 by 720 landscape. Recorded in portrait, the file comes out 720 wide by 1280 high.
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(720, 1280));
    // Deleting the clip keeps the clip folder from collecting files across runs.
    QFile::remove(call.url.toLocalFile());
}

TEST_F(VideoRecorderTest, RecordsIntoTwelveRandomCharactersDotMp4InTheProcesssClipFolder)
{
    FinishedRecordings delegate;
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::medium);
    recorder.setDelegate(&delegate);
    recorder.startPreview();
    QStringList names;
    // Two takes on one recorder. Each take waits for its own delegate call, so after take 0 there
    // is 1 call and after take 1 there are 2.
    for (int take = 0; take < 2; ++take) {
        recorder.startRecording();
        test::spin(std::chrono::milliseconds(300));
        recorder.stopRecording();
        ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() == take + 1; }, std::chrono::seconds(30)));
        const QFileInfo file(delegate.calls.last().url.toLocalFile());
        EXPECT_FALSE(delegate.calls.last().error.has_value());
        EXPECT_TRUE(file.exists());
        // The file lies directly in ClipDirectory::path(), not in a subfolder.
        EXPECT_EQ(file.absolutePath(), ClipDirectory::path());
        EXPECT_TRUE(recordingName.match(file.fileName()).hasMatch()) << file.fileName().toStdString();
        names.append(file.fileName());
        QFile::remove(file.absoluteFilePath());
    }
    // Two twelve-character random names are expected to differ between takes.
    EXPECT_NE(names.first(), names.last());
}

TEST_F(VideoRecorderTest, WithoutADelegateNothingIsRecorded)
{
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::medium);
    recorder.setCameraQuality(SessionPreset::medium); // configured, but nobody to deliver to
    ASSERT_NE(recorder.movieFileOutput(), nullptr);
    recorder.startPreview();
    recorder.startRecording();
    // With no delegate, startRecording leaves the output idle and gives it no file URL.
    EXPECT_FALSE(recorder.movieFileOutput()->isRecording());
    EXPECT_TRUE(recorder.movieFileOutput()->outputFileURL().isEmpty());
    recorder.stopRecording(); // nothing to stop
}

TEST_F(VideoRecorderTest, RecordingWithoutAMovieOutputReportsAFailureInsteadOfCrashing)
{
    // Both statuses are scripted to refuse, so neither configures the session and the recorder has
    // no movie output.
    for (const Status status : {Status::denied, Status::notDetermined}) {
        CameraPermission::setScripted(status, false);
        FinishedRecordings delegate;
        VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
        recorder.setDelegate(&delegate);
        ASSERT_EQ(recorder.movieFileOutput(), nullptr);
        recorder.startRecording();
        recorder.stopRecording();
        // The start and the stop together are expected to produce exactly two failure calls.
        ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() == 2; }));
        for (const FinishedRecordings::Call &call : std::as_const(delegate.calls)) {
            EXPECT_FALSE(call.hadOutput);
            EXPECT_TRUE(call.onMainThread);
            ASSERT_TRUE(call.error.has_value());
            EXPECT_FALSE(call.error->localizedDescription().isEmpty());
        }
        // Even a failure carries a URL with a well-formed recording name, but no file exists at
        // that path.
        EXPECT_TRUE(recordingName.match(QFileInfo(delegate.calls.first().url.toLocalFile()).fileName()).hasMatch());
        EXPECT_FALSE(QFileInfo::exists(delegate.calls.first().url.toLocalFile()));
    }
}

TEST_F(VideoRecorderTest, ADelegateThatIsGoneHearsNothing)
{
    // The delegate is allocated on the heap so it can be deleted while a recording is in progress.
    auto *delegate = new FinishedRecordings;
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::medium);
    recorder.setDelegate(delegate);
    recorder.startPreview();
    recorder.startRecording();
    test::spin(std::chrono::milliseconds(300));
    // The path is read before the delegate goes away, because no delegate call will ever report
    // it.
    const QString path = recorder.movieFileOutput()->outputFileURL().toLocalFile();
    delete delegate;
    // After the delete, the recorder reports no delegate, without the test having called
    // setDelegate again.
    EXPECT_EQ(recorder.delegate(), nullptr);
    recorder.stopRecording();
    // The file is still finished, and nobody is called.
    EXPECT_TRUE(waitUntil([&] { return test::MovieProbe::read(path).opened; }, std::chrono::seconds(30)));
    // Gives any delivery still queued for the delegate time to run before the test ends.
    test::spin(std::chrono::milliseconds(100));
    QFile::remove(path);
}

} // namespace
} // namespace kelvo
