// SPDX-License-Identifier: Apache-2.0
// The camera layer's costs, run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/kelvo_capture_bench
// 1. The movie writer's encoding speed as a multiple of real time, at the 640×480 and 1280×720
//    presets (portrait frames), with the whole process held on one core.
// 2. The GUI thread's longest stall while the recorder previews and records 5 s from the virtual
//    camera.
#include "capture/camera/CaptureDevice.h"
#include "capture/encode/H264Encoder.h"
#include "capture/encode/MovieWriter.h"
#include "capture/preview/PreviewView.h"
#include "capture/encode/VideoRecorder.h"
#include "capture/camera/VirtualCamera.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using namespace kelvo;

constexpr int frameCount = 150; // 5 s at 30 frames a second

// The H.264 profile the file's video track declares, as FFmpeg names it.
QString profileOf(const QString &path)
{
    AVFormatContext *format = nullptr;
    QString name = QStringLiteral("?");
    if (avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
            const AVCodecParameters *video = format->streams[0]->codecpar;
            if (const char *profile = avcodec_profile_name(video->codec_id, video->profile))
                name = QString::fromLatin1(profile);
        }
        avformat_close_input(&format);
    }
    return name;
}

void encodingSpeed(SessionPreset preset, const QString &x264Preset)
{
    const QSize size = presetSize(preset).transposed(); // portrait, as the recorder writes it
    VirtualCamera camera(QString::fromLatin1(CaptureDevice::faceScene));
    QList<QImage> frames;
    for (int i = 0; i < frameCount; ++i)
        frames.append(camera.frame(size, i));

    QTemporaryDir dir;
    MovieWriter::Settings settings;
    settings.path = dir.filePath(QStringLiteral("bench.mp4"));
    settings.frameSize = size;
    settings.preset = x264Preset;
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    double encoding = 0;
    {
        MovieWriter writer(settings, 0);
        for (int i = 0; i < frameCount; ++i) {
            writer.append(frames[i], qint64(i) * 1000000 / 30);
            // Hand frames over no faster than the writer takes them, so none is dropped.
            while (writer.encodedFrames() < i - 60)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer.finish(qint64(frameCount) * 1000000 / 30, [&](const std::optional<QString> &error) {
            if (error)
                std::printf("  writing failed: %s\n", qPrintable(*error));
            done = true;
        });
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        encoding = writer.encodingSeconds();
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    const double recorded = frameCount / 30.0;
    std::printf("%4d×%-4d %-9s %5.2f× real time (%.2f s for %.1f s; %.1f ms a frame encoding), %.0f kbit/s, %s\n",
                size.width(), size.height(), qPrintable(x264Preset), recorded / wall, wall, recorded,
                encoding * 1000 / frameCount, QFileInfo(settings.path).size() * 8 / recorded / 1000,
                qPrintable(profileOf(settings.path)));
}

class Delegate : public QObject, public FileOutputRecordingDelegate {
public:
    bool finished = false;
    QUrl url;
    void fileOutput(MovieFileOutput *, const QUrl &to, const QList<CaptureConnection *> &,
                    const std::optional<Error> &error) override
    {
        if (error)
            std::printf("  recording failed: %s\n", qPrintable(error->localizedDescription()));
        url = to;
        finished = true;
    }
};

void guiStall(bool withCamera)
{
    qputenv("KELVO_CAMERA", "virtual");
    QWidget screen;
    screen.resize(390, 844);
    auto *preview = new PreviewView(&screen);
    preview->setGeometry(screen.rect());
    Delegate delegate;
    VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
    recorder.setDelegate(&delegate);
    preview->addSublayer(recorder.previewLayer());
    recorder.previewLayer()->setGeometry(preview->rect());
    screen.show();
    if (withCamera)
        recorder.startPreview();

    // A 1 ms timer on the GUI thread: the longest gap between its ticks is the longest stall.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QList<qint64> gaps;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.append(now - last);
        longest = std::max(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(500, &loop, [&] { // the camera runs; now measure
        clock.start();
        tick.start();
        if (withCamera)
            recorder.startRecording();
        QTimer::singleShot(5000, &loop, [&] {
            if (withCamera)
                recorder.stopRecording();
            else
                delegate.finished = true;
            tick.stop();
            loop.quit();
        });
    });
    loop.exec();
    while (!delegate.finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    recorder.stopPreview();
    std::sort(gaps.begin(), gaps.end());
    const qint64 p99 = gaps.isEmpty() ? 0 : gaps.at(gaps.size() * 99 / 100);
    std::printf("GUI thread, 5 s %s: longest stall %.1f ms, 99th percentile gap %.1f ms, %lld preview frames "
                "shown, %llu camera frames dropped\n",
                withCamera ? "recording 640×480 with the preview shown"
                           : "idle, same window, no camera (the machine's own noise)",
                longest / 1e6, p99 / 1e6, qlonglong(recorder.previewLayer()->shownFrames()),
                qulonglong(recorder.captureSession()->droppedFrames()));
    if (withCamera)
        QFile::remove(delegate.url.toLocalFile());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    guiStall(false);
    guiStall(true);

    cpu_set_t one;
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof one, &one);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &one))
        ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // New threads inherit the calling thread's affinity: the writer's thread runs on this core too.
    sched_setaffinity(0, sizeof one, &one);
    const bool x264 = H264Encoder::name() == QLatin1String("libx264");
    std::printf("Movie writer on one core (%d frames, average 1998848 bit/s asked; the writer uses %s%s%s):\n",
                frameCount, qPrintable(H264Encoder::name()), x264 ? " at " : "",
                x264 ? qPrintable(MovieWriter::Settings().preset) : "");
    // OpenH264 has no speed presets: one line a size.
    const QStringList presets =
        x264 ? QStringList{QStringLiteral("veryfast"), QStringLiteral("superfast")} : QStringList{QStringLiteral("-")};
    for (const SessionPreset preset : {SessionPreset::vga640x480, SessionPreset::hd1280x720}) {
        for (const QString &x264Preset : presets)
            encodingSpeed(preset, x264Preset);
    }
    return 0;
}
