// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "MovieProbe.h"
#include "TestSupport.h"

#include "capture/camera/CaptureSession.h"
#include "capture/encode/MovieWriter.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Microseconds in one second, the unit of every frame time, end time and longest length here.
constexpr qint64 second = 1000000;

// A solid picture whose colour follows `shade`, so that successive frames differ.
QImage picture(QSize size, int shade)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 128));
    return image;
}

// Writes `frames` (taken at these times) and ends at `end`; the writer's verdict.
std::optional<QString> write(const QString &path, QSize size, const QList<std::pair<QSize, qint64>> &frames, qint64 end,
                             qint64 maxDuration = 0)
{
    MovieWriter::Settings settings;
    settings.path = path;
    settings.frameSize = size;
    settings.maxDurationUs = maxDuration;
    // finish reports through a callback; the flag is atomic so the wait below can read it
    // whichever thread the callback runs on.
    std::atomic<bool> done{false};
    std::optional<QString> verdict;
    MovieWriter writer(settings, 0);
    int shade = 0;
    // Each frame is 20 shades on from the last: 20, 40, 60 for the first three.
    for (const auto &[frameSize, time] : frames)
        writer.append(picture(frameSize, shade += 20), time);
    writer.finish(end, [&](const std::optional<QString> &error) {
        verdict = error;
        done = true;
    });
    // Waits for the callback. The verdict is an error message, or nothing when the movie was
    // written.
    EXPECT_TRUE(test::waitUntil([&] { return bool(done); }));
    return verdict;
}

TEST(MovieWriterTest, PlacesFramesOnAThirtyFrameTimelineThatLastsTheRecordedTime)
{
    struct Case {
        const char *name;
        QList<std::pair<QSize, qint64>> frames;
        qint64 end;
        qint64 expectedFrames;
        qint64 maxDuration = 0;
    };
    const QSize size(160, 120);
    QList<std::pair<QSize, qint64>> twoSeconds;
    // 60 frames 1/30 s apart: two seconds of steady frames, shared by the two longest-length
    // cases.
    for (int i = 0; i < 60; ++i)
        twoSeconds.append({size, i * second / 30});
    // Each expected count is the recorded time at 30 frames a second. An end at 1 s gives 30.
    // "First frame late" ends at 2 s, so 60, though its only frame comes at 0.5 s. A 1.5 s longest
    // length gives 45, though the end comes at 2.1 s.
    const Case cases[] = {
        {"steady",
         [&] {
             QList<std::pair<QSize, qint64>> frames;
             for (int i = 0; i < 30; ++i)
                 frames.append({size, i * second / 30});
             return frames;
         }(),
         second, 30},
        // Gaps are filled with the previous picture, doubles dropped, the end padded.
        {"irregular", {{size, 0}, {size, second / 10}, {size, second / 10 + 1000}, {size, second / 2}}, second, 30},
        {"first frame late", {{size, second / 2}}, 2 * second, 60},
        {"frames of another size are scaled", {{QSize(640, 480), 0}, {QSize(33, 17), second / 3}}, second, 30},
        {"a frame after the end is left out", {{size, 0}, {size, 2 * second}}, second, 30},
        // The longest length holds however late the end comes, and a shorter recording keeps its own.
        {"a late end stops at the longest length", twoSeconds, 2 * second + second / 10, 45, second * 3 / 2},
        {"an end before the longest length", twoSeconds, second, 30, second * 3 / 2},
    };
    QTemporaryDir dir;
    // Each case writes its own file, named after the case, in the one temporary folder.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp4"));
        const std::optional<QString> error = write(path, size, c.frames, c.end, c.maxDuration);
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        const test::MovieProbe probe = test::MovieProbe::read(path);
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.frameCount, c.expectedFrames);
        // The duration must match the frame count at 30 frames a second, to within one frame.
        EXPECT_NEAR(probe.durationSeconds, double(c.expectedFrames) / 30, 1.0 / 30);
        // Every movie has the writer's size, even the case whose frames are 640×480 and 33×17.
        EXPECT_EQ(QSize(probe.width, probe.height), size);
    }
}

TEST(MovieWriterTest, AFileThatCannotBeWrittenIsReportedAndLeftBehindNowhere)
{
    QTemporaryDir dir;
    const QSize size(160, 120);
    struct Case {
        const char *name;
        QString path;
        QList<std::pair<QSize, qint64>> frames;
    };
    // Both cases fail: one has a parent folder that is never made, the other has nothing to write.
    const Case cases[] = {
        {"a folder that does not exist", dir.filePath(QStringLiteral("missing/clip.mp4")), {{size, 0}}},
        {"no frame at all", dir.filePath(QStringLiteral("empty.mp4")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> error = write(c.path, size, c.frames, second);
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        // A failed write must leave no partial file at its path.
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
}

TEST(MovieWriterTest, TheDelegateHearsOfAFailedRecordingOnTheMainQueue)
{
    // Selects the virtual camera for as long as this variable lives.
    test::ScopedVariable camera("KELVO_CAMERA", "virtual");
    QTemporaryDir dir;
    CaptureSession session;
    session.setSessionPreset(SessionPreset::medium);
    session.addInput(
        CaptureDeviceInput::create(CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::front)));
    const std::shared_ptr<MovieFileOutput> output = MovieFileOutput::create();
    ASSERT_TRUE(session.canAddOutput(output));
    session.addOutput(output);
    EXPECT_FALSE(session.canAddOutput(MovieFileOutput::create())); // one movie output per session
    session.startRunning();

    test::FinishedRecordings delegate;
    // The folder "missing" is never created, so this recording has to fail.
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing/clip.mp4")));
    output->startRecording(url, &delegate);
    EXPECT_TRUE(output->isRecording());
    // Gives frames 200 ms to reach the output before the recording stops.
    test::spin(std::chrono::milliseconds(200));
    output->stopRecording();
    ASSERT_TRUE(test::waitUntil([&] { return !delegate.calls.isEmpty(); }));
    session.stopRunning();
    // One recording gives exactly one report, and it names the URL it was started with.
    ASSERT_EQ(delegate.calls.size(), 1);
    EXPECT_EQ(delegate.calls.first().url, url);
    EXPECT_TRUE(delegate.calls.first().error.has_value());
    EXPECT_TRUE(delegate.calls.first().onMainThread);
    EXPECT_TRUE(delegate.calls.first().hadOutput);

    // Recording into a URL that is no local file is refused at once.
    output->startRecording(QUrl(QStringLiteral("https://example.invalid/clip.mp4")), &delegate);
    EXPECT_FALSE(output->isRecording());
    // Even the refusal reaches the delegate, as a second call that carries an error.
    ASSERT_TRUE(test::waitUntil([&] { return delegate.calls.size() == 2; }));
    EXPECT_TRUE(delegate.calls.last().error.has_value());
}

} // namespace
} // namespace kelvo
