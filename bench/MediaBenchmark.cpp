// Frame streaming throughput: a 5-second, 30 fps, 640×480 clip streamed in full mode to the
// in-process development server over loopback, and the extraction and encoding work per frame
// on its own. Run: build/bench/kelvo_media_bench
#include "DevServer.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "media/FullStream.h"
#include "media/ImageCompression.h"
#include "media/ImageGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int clipFrames = 150;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A camera-like clip: the portrait at 640×480 with a little sensor noise in every frame.
QString clip()
{
    static const QString path = [] {
        const QString file = workDir().filePath(QStringLiteral("bench-640x480.mp4"));
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-nostdin", "-loop", "1", "-framerate", "30", "-i",
                      QStringLiteral(KELVO_TEST_DATA_DIR "/face-portrait.png"), "-vf",
                      "scale=640:480,noise=alls=6:allf=t", "-frames:v", QString::number(clipFrames), "-c:v", "libx264",
                      "-profile:v", "main", "-b:v", "1998848", "-pix_fmt", "yuv420p", "-an", file});
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
            std::exit(1);
        }
        return file;
    }();
    return path;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void streamFullMode(benchmark::State &state)
{
    kelvo::devserver::DevServer server;
    if (!server.listen()) {
        state.SkipWithError("the development server cannot listen");
        return;
    }
    const QJsonObject config{{"recordingMode", "full"}, {"initialSkip", 10}, {"coefficientSkip", 10},
                             {"minimumSkip", 1}};
    server.settings().config = config;
    kelvo::AppConfig::sharedInstance().setConfig(kelvo::Config::decode(config));
    const QString file = clip();

    qint64 frames = 0;
    double guiSeconds = 0;  // CPU time of this thread, the main queue's, while streaming
    for (auto _ : state) {
        const auto tokens = server.registerUser();
        kelvo::OauthInformation oauth;
        oauth.accessToken = tokens.accessToken;
        kelvo::AuthInterceptor::sharedInstance().setOauthInformation(oauth);

        QEventLoop loop;
        bool succeeded = false;
        kelvo::FullStream stream([&] { succeeded = true; loop.quit(); },
                                 [&](const kelvo::Error &error) {
                                     state.SkipWithError(error.localizedDescription().toStdString().c_str());
                                     loop.quit();
                                 });
        const double cpuBefore = threadCpuSeconds();
        stream.send(QUrl::fromLocalFile(file), server.livenessLink(tokens.sessionId));
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        guiSeconds += threadCpuSeconds() - cpuBefore;
        if (!succeeded)
            break;
        frames += qint64(server.streams().last().frames.size());
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // The main thread also runs the in-process server here, so this is an upper bound for the SDK.
    state.counters["main_thread_ms_per_frame"] = frames > 0 ? guiSeconds * 1000.0 / double(frames) : 0;
    state.counters["peak_rss_MiB"] = peakMemoryMiB();
    kelvo::AppConfig::sharedInstance().setConfig(std::nullopt);
}
BENCHMARK(streamFullMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The work behind each frame on its own: the frame at its time, then the size-bounded JPEG.
void extractAndEncode(benchmark::State &state)
{
    const QString file = clip();
    double extractSeconds = 0;
    double encodeSeconds = 0;
    qint64 bytes = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        kelvo::ImageGenerator generator(file);
        const kelvo::MediaTime duration = generator.duration();
        const qint64 perFrame = duration.value / clipFrames;
        for (int index = 0; index < clipFrames; ++index) {
            QElapsedTimer timer;
            timer.start();
            std::optional<QImage> image = generator.image({index * perFrame, duration.timescale});
            extractSeconds += double(timer.nsecsElapsed()) / 1e9;
            if (!image) {
                state.SkipWithError("a frame could not be extracted");
                return;
            }
            timer.restart();
            const QByteArray jpeg = kelvo::compressTo(*image, kelvo::FullStream::expectedFrameSizeInKb);
            encodeSeconds += double(timer.nsecsElapsed()) / 1e9;
            bytes += jpeg.size();
            ++frames;
        }
    }
    state.counters["extract_ms_per_frame"] = extractSeconds * 1000.0 / double(frames);
    state.counters["encode_ms_per_frame"] = encodeSeconds * 1000.0 / double(frames);
    state.counters["bytes_per_frame"] = double(bytes) / double(frames);
    state.counters["peak_rss_MiB"] = peakMemoryMiB();
}
BENCHMARK(extractAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The per-frame console lines and the server's request log would swamp the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo=false\nkelvo.devserver=false\nkelvo.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
