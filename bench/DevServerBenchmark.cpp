// SPDX-License-Identifier: Apache-2.0
// The development server's verdict work: its own face count on one camera frame, the liveness
// judgement of a full-mode stream of 150 frames (protocol, images, ten face counts), and of an
// uploaded 5-second H.264 clip.
// Run: build/bench/kelvo_devserver_bench
#include "FaceTally.h"
#include "LivenessJudge.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kelvo::devserver;

// Both judges get these settings; judgeFullStream also builds its frame selection from the same
// 150 frames and skips of 10.
const QJsonObject config{{"initialSkip", 10}, {"coefficientSkip", 10}, {"recordingMode", "full"}};

// The portrait on a 640×480 camera frame, as the SDK sends it (JPEG under 30 KB).
QByteArray cameraFrame(int shift)
{
    // The portrait is loaded from the test data on every call, so judgeFullStream reads it 150
    // times while building its stream, outside the timed loop.
    const QImage portrait(QStringLiteral(KELVO_TEST_DATA_DIR "/face-portrait.png"));
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::darkGray);
    QPainter painter(&frame);
    // A 480-pixel square at x = 80 centres the portrait in the 640-pixel width (80 + 480 + 80); a
    // shift of up to 19 still keeps it inside.
    painter.drawImage(QRect(80 + shift, 0, 480, 480), portrait);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 50);
    return bytes;
}

void faceCount(benchmark::State &state)
{
    // The JPEG is decoded once, outside the loop, so only the count is timed.
    const QImage frame = QImage::fromData(cameraFrame(0));
    FaceTally tally;
    for (auto _ : state) {
        // An empty result also differs from 1, so a failed count skips the benchmark too.
        if (tally.count(frame, nullptr) != 1)
            state.SkipWithError("the portrait does not count one face");
    }
}
BENCHMARK(faceCount)->Unit(benchmark::kMillisecond);

void judgeFullStream(benchmark::State &state)
{
    StreamRecord stream;
    stream.mode = QStringLiteral("full");
    // Frame i is shifted by i % 20 pixels, so the face drifts right by 0 to 19 pixels and starts
    // again every 20 frames.
    for (qint64 i = 0; i < 150; ++i)
        stream.frames.append({i, cameraFrame(int(i % 20))});
    for (qint64 i = 0; i < 150; ++i) {
        // Every frame gets an 8-byte ping followed by an image event the size of that frame's
        // JPEG.
        stream.events.append({StreamEvent::Kind::Ping, i, 8});
        stream.events.append({StreamEvent::Kind::Image, i, stream.frames[i].image.size()});
    }
    stream.events.append({StreamEvent::Kind::Ping, -1, 8});
    stream.events.append({StreamEvent::Kind::Text, 0, 60});
    stream.li = selectedFrames(150, 10, 10);
    stream.clientCloseCode = 1000;
    FaceTally tally;
    for (auto _ : state) {
        // Each iteration judges the whole prepared stream again; a failing verdict stops the
        // benchmark with its message.
        const Verdict verdict = judgeStream(stream, config, tally.counter());
        if (!verdict.passed)
            state.SkipWithError(verdict.message.toUtf8().constData());
    }
}
BENCHMARK(judgeFullStream)->Unit(benchmark::kMillisecond);

void judgeUploadedClip(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    // The clip matches cameraFrame(0): the still portrait looped for 5 s at 30 frames a second,
    // scaled to 480x480 and padded 80 pixels from the left to 640x480.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-loop"), QStringLiteral("1"),
                  QStringLiteral("-i"), QStringLiteral(KELVO_TEST_DATA_DIR "/face-portrait.png"), QStringLiteral("-t"),
                  QStringLiteral("5"), QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-vf"),
                  QStringLiteral("scale=480:480,pad=640:480:80:0"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-b:v"), QStringLiteral("2M"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                  clip});
    // A timeout, a failure to start or a non-zero exit all skip the benchmark before anything is
    // measured.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    FaceTally tally;
    for (auto _ : state) {
        const Verdict verdict = judgeClip(clip, config, tally.counter());
        if (!verdict.passed)
            state.SkipWithError(verdict.message.toUtf8().constData());
    }
}
BENCHMARK(judgeUploadedClip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
