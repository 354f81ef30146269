// SPDX-License-Identifier: Apache-2.0
// The capture guidance's costs, run by hand (best on a core of its own):
//   QT_QPA_PLATFORM=offscreen taskset -c 1 build/bench/kelvo_guidance_bench [scenes|time|still|delay|stall]
// (no argument: all of them).
// 1. The analysis of one 640×480 camera frame (upright, as the recorder's preview shows it):
//    median and 99th percentile per scene, with the whole process held on one core.
//    Then, per still scene filmed with the camera's own sway and noise, through the analyser's
//    steps: the changes of the hint shown per 10 s, and the seconds to a start enabled by "ready".
// 2. The delay from a change in the scene (the face arrives, the face leaves) to the new hint on
//    the GUI thread, through a running capture session.
// 3. The GUI thread's longest stall while the preview runs and the guidance analyses it.
// 4. The share of one core the analysis takes while the screen waits for a face.
#include "capture/camera/CameraSource.h"
#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/camera/CaptureSession.h"
#include "capture/face/FaceGuidance.h"
#include "capture/face/FaceGuidanceAnalyser.h"
#include "capture/encode/FileOutputRecordingDelegate.h"
#include "capture/preview/PreviewView.h"
#include "capture/encode/VideoRecorder.h"
#include "capture/camera/VirtualCamera.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace kelvo;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The part of the frame the recorder shows with the development server's configuration on a
// 390×844 screen: the preview layer covers the screen, its 480 pixels high view shows the top.
QRectF recorderArea()
{
    return FaceGuidanceSettings::visibleArea(QSizeF(480, 640), QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 480));
}

FaceGuidance recorderGuidance()
{
    FaceGuidance guidance{FaceGuidanceSettings{}};
    guidance.setVisibleArea(recorderArea());
    return guidance;
}

void holdOnOneCore()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof one, &one);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &one))
        ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    sched_setaffinity(0, sizeof one, &one);
}

QString counts(const QMap<QString, int> &hints)
{
    QStringList counted;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it)
        counted << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return counted.join(QLatin1String(", "));
}

// What the thresholds were chosen on: each scene's face fill (the face's width over the oval's),
// the face's brightness and that of its surroundings, and the hint, over a second of frames.
void sceneMeasurements()
{
    const QRectF oval = FaceGuidanceSettings{}.oval(QSizeF(480, 640), recorderArea());
    std::printf("oval at (%.0f, %.0f), %.0f x %.0f pixels of the 480x640 frame\n", oval.center().x(), oval.center().y(),
                oval.width(), oval.height());
    for (const char *scene : {"centred", "far", "close", "off-centre", "two-faces", "dark", "backlit", "empty"}) {
        FaceGuidance guidance = recorderGuidance();
        VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(scene));
        double fill = 0, face = 0, around = 0, x = 0, y = 0;
        int counted = 0;
        QMap<QString, int> hints;
        for (int i = 0; i < 30; i += 3) {
            const QImage frame =
                CaptureConnection::apply(camera.frame(QSize(640, 480), i), VideoOrientation::portrait, true);
            const auto result = guidance.analyse(frame);
            if (!result)
                continue;
            ++hints[faceHintKey(result->hint).mid(11)];
            if (result->faceCenter) {
                fill += result->faceFill;
                face += result->faceBrightness;
                around += result->surroundBrightness;
                x += result->faceCenter->x() * 480;
                y += result->faceCenter->y() * 640;
                ++counted;
            }
        }
        const double n = std::max(1, counted);
        std::printf(
            "scene %-10s face at (%3.0f, %3.0f)  fill %.2f  face brightness %5.1f  surroundings %5.1f  ratio %.2f  "
            "hints %s\n",
            scene, x / n, y / n, fill / n, face / n, around / n, around > 0 ? face / around : 0.0,
            qPrintable(counts(hints)));
    }
}

// Pictures the tests do not use, made from the centred scene as a new user might show them: the
// hint each settles on over a second of frames.
void newUserPictures()
{
    VirtualCamera camera(QStringLiteral("scene:centred"));
    const QSize size(640, 480);
    const QPointF centre(320, 0.27 * 480);
    const double middleWidth = 480.0 * 480 / 640;
    struct Trial {
        const char *name;
        std::function<void(QPainter &, const QImage &)> paint;
    };
    const Trial trials[] = {
        {"turned 15 degrees",
         [&](QPainter &p, const QImage &f) {
             p.translate(centre);
             p.rotate(15);
             p.translate(-centre);
             p.drawImage(0, 0, f);
         }},
        {"half out of the frame", [&](QPainter &p, const QImage &f) { p.drawImage(QPointF(middleWidth * 0.5, 0), f); }},
        {"smaller than the far scene",
         [&](QPainter &p, const QImage &f) {
             p.translate(centre);
             p.scale(0.3, 0.3);
             p.translate(-centre);
             p.drawImage(0, 0, f);
         }},
        {"a hand over the lower face",
         [&](QPainter &p, const QImage &f) {
             p.drawImage(0, 0, f);
             p.setBrush(QColor(217, 160, 122));
             p.setPen(Qt::NoPen);
             p.drawEllipse(centre + QPointF(0, middleWidth * 0.1), middleWidth * 0.13, middleWidth * 0.12);
         }},
    };
    for (const Trial &trial : trials) {
        FaceGuidance guidance = recorderGuidance();
        QMap<QString, int> hints;
        for (int i = 0; i < 30; i += 3) {
            const QImage original = camera.frame(size, i);
            QImage frame(size, QImage::Format_RGB32);
            frame.fill(original.pixel(2, 2));
            {
                QPainter painter(&frame);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                trial.paint(painter, original);
            }
            const auto result = guidance.analyse(CaptureConnection::apply(frame, VideoOrientation::portrait, true));
            if (result)
                ++hints[faceHintKey(result->hint)];
        }
        std::printf("new user, %-27s %s\n", trial.name, qPrintable(counts(hints)));
    }
}

void analysisTime()
{
    for (const char *scene :
         {"centred", "far", "close", "off-centre", "two-faces", "dark", "backlit", "drifting", "empty"}) {
        VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(scene));
        QList<QImage> frames;
        // Every other frame of the camera's 30 a second: the analyser's pace at 15 analyses a second.
        for (int i = 0; i < 240; i += 2)
            frames.append(CaptureConnection::apply(camera.frame(QSize(640, 480), i), VideoOrientation::portrait, true));
        FaceGuidance guidance = recorderGuidance();
        guidance.analyse(frames.first()); // loads the cascade
        guidance.restart();
        std::vector<double> ms;
        std::vector<double> wholeMs;
        for (const QImage &frame : frames) {
            QElapsedTimer clock;
            clock.start();
            guidance.analyse(frame);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (guidance.searchedWholeFrame())
                wholeMs.push_back(ms.back());
        }
        std::sort(ms.begin(), ms.end());
        std::sort(wholeMs.begin(), wholeMs.end());
        std::printf("analysis of one 640x480 frame, scene %-9s  median %5.2f ms  p99 %5.2f ms  (goal: median <= 8 ms); "
                    "%3zu of %zu searched the whole frame, median %5.2f ms\n",
                    scene, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], wholeMs.size(),
                    ms.size(), wholeMs.empty() ? 0.0 : wholeMs[wholeMs.size() / 2]);
    }
}

// The centred scene's first frame moved sideways by `shift` of its width, as a picture the camera
// films with its own sway and noise: a face near the edge of the place that counts as ready.
QImage shiftedFace(double shift)
{
    VirtualCamera camera(QStringLiteral("scene:centred"));
    const QImage frame = camera.frame(QSize(640, 480), 0);
    const int dx = int(std::lround(shift * frame.width()));
    QImage picture(frame.size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.drawImage(QRect(0, 0, std::max(1, dx), frame.height()), frame.copy(0, 0, 1, frame.height()));
    painter.drawImage(dx, 0, frame);
    return picture;
}

// Ten seconds of each still scene through the analyser's own steps (15 analyses a second, each
// judged knowing the hint shown, the smoother, the ready window): how often the hint shown changes
// after the first, and when "ready" would enable the start.
void stillScenes()
{
    QTemporaryDir folder;
    QStringList scenes;
    for (const char *scene : {"centred", "far", "close", "off-centre", "two-faces", "dark", "backlit", "empty"})
        scenes << QStringLiteral("scene:") + QLatin1String(scene);
    for (const double shift : {0.03, 0.04, 0.045, 0.05, 0.055, 0.06, 0.08}) {
        const QString path = folder.filePath(QStringLiteral("shifted-%1.png").arg(shift));
        shiftedFace(shift).save(path);
        scenes << path;
    }
    // The thresholds in force (the settings may try others).
    const FaceGuidanceSettings settings = FaceGuidanceSettings::fromSettings();
    for (const QString &scene : scenes) {
        VirtualCamera camera(scene);
        FaceGuidance guidance(settings);
        guidance.setVisibleArea(recorderArea());
        HintSmoother smoother(settings.hintHoldMs, settings.hintHoldAnalyses);
        ReadyWindow window(settings.readyHoldMs);
        std::optional<QPointF> previous;
        int changes = -1; // the first hint is no change
        int raw = 0;
        FaceHint lastRaw = FaceHint::noFace;
        double readyAt = -1;
        QMap<QString, int> hints;
        for (qint64 index = 0; index < 300; index += 2) {
            const qint64 timeUs = index * 1000000 / 30;
            guidance.setHoldingReady(smoother.hasShown() && smoother.shown() == FaceHint::ready);
            const auto result = guidance.analyse(CaptureConnection::apply(camera.frame(QSize(640, 480), index),
                                                                          VideoOrientation::portrait, true),
                                                 previous);
            if (!result)
                break;
            previous = result->faceCenter;
            if (index > 0 && result->hint != lastRaw)
                ++raw;
            lastRaw = result->hint;
            ++hints[faceHintKey(result->hint).mid(11)];
            window.add(result->hint == FaceHint::ready, timeUs);
            if (smoother.add(result->hint, timeUs))
                ++changes;
            if (readyAt < 0 && window.held() && smoother.shown() == FaceHint::ready)
                readyAt = double(timeUs) / 1e6;
        }
        const QString name = scene.startsWith(QLatin1String("scene:"))
                                 ? scene.mid(6)
                                 : QStringLiteral("shifted %1").arg(QFileInfo(scene).completeBaseName().mid(8));
        std::printf("still scene %-14s hint changes per 10 s %2d (goal <= 1; the analyses alone changed %2d times)  "
                    "start by \"ready\" %s  hints %s\n",
                    qPrintable(name), std::max(0, changes), raw,
                    readyAt < 0 ? "never (the unlock time gives it at 6 s)"
                                : qPrintable(QStringLiteral("after %1 s").arg(readyAt, 0, 'f', 2)),
                    qPrintable(counts(hints)));
    }
}

struct Watch {
    std::shared_ptr<CaptureSession> session = std::make_shared<CaptureSession>();
    FaceGuidanceAnalyser analyser{FaceGuidanceSettings{}};

    explicit Watch(const QString &scene)
    {
        session->setSessionPreset(SessionPreset::vga640x480);
        session->addInput(
            CaptureDeviceInput::create(CaptureDevice::virtualCamera(CaptureDevicePosition::front, scene)));
        analyser.setVisibleArea(recorderArea());
        analyser.start(session, VideoOrientation::portrait, true);
    }
    ~Watch()
    {
        session->stopRunning();
        analyser.stop();
    }
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void hintDelay()
{
    // The scene changes two seconds into the camera's run (frame 60 of 30 a second).
    struct Case {
        const char *scene;
        FaceHint after;
    };
    for (const Case c : {Case{"arrives", FaceHint::ready}, Case{"leaves", FaceHint::noFace}}) {
        std::vector<double> delays;
        for (int run = 0; run < 5; ++run) {
            Watch watch(QStringLiteral("scene:") + QLatin1String(c.scene));
            qint64 firstFrameUs = -1;
            qint64 shownUs = -1;
            QObject::connect(&watch.analyser, &FaceGuidanceAnalyser::analysed, [&](FaceHint, qint64) {
                if (firstFrameUs < 0)
                    firstFrameUs = captureClock();
            });
            QObject::connect(&watch.analyser, &FaceGuidanceAnalyser::hintChanged, [&](FaceHint hint) {
                if (hint == c.after && firstFrameUs >= 0 && shownUs < 0)
                    shownUs = captureClock();
            });
            const qint64 started = captureClock();
            watch.session->startRunning();
            QElapsedTimer clock;
            clock.start();
            while (shownUs < 0 && clock.elapsed() < 8000)
                spin(5);
            if (shownUs >= 0)
                delays.push_back(double(shownUs - started - 2000000) / 1000.0);
        }
        std::sort(delays.begin(), delays.end());
        if (delays.empty()) {
            std::printf("scene %s: the new hint never came\n", c.scene);
            continue;
        }
        std::printf("delay from the change in scene %-8s to the new hint: median %.0f ms, worst %.0f ms over %zu runs "
                    "(goal <= 300 ms; measured from the camera's start, so the camera's own start-up counts too)\n",
                    c.scene, delays[delays.size() / 2], delays.back(), delays.size());
    }
}

// The recorder configures its camera once it has a delegate.
class NoDelegate : public FileOutputRecordingDelegate {
public:
    void fileOutput(MovieFileOutput *, const QUrl &, const QList<CaptureConnection *> &,
                    const std::optional<Error> &) override
    {
    }
};

void stallAndShare()
{
    NoDelegate delegate;
    // The recorder's preview on screen, with and without the guidance, both waiting for a face.
    for (const bool guiding : {false, true}) {
        PreviewView view;
        view.resize(390, 844);
        VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
        recorder.setDelegate(&delegate);
        view.addSublayer(recorder.previewLayer());
        recorder.previewLayer()->setGeometry(view.rect());
        view.show();
        FaceGuidanceAnalyser analyser{FaceGuidanceSettings{}};
        analyser.setVisibleArea(recorderArea());
        recorder.startPreview();
        if (guiding)
            analyser.start(recorder.sharedCaptureSession(), VideoOrientation::portrait, true);
        spin(1500);
        QElapsedTimer tick;
        qint64 longest = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (tick.isValid())
                longest = std::max(longest, tick.nsecsElapsed());
            tick.start();
        });
        probe.start();
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        spin(5000);
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        probe.stop();
        std::printf("%-18s GUI thread's longest stall %.1f ms (goal <= 16 ms), process CPU %.0f %% of one core, "
                    "%llu analyses\n",
                    guiding ? "preview + guidance" : "preview alone", double(longest) / 1e6, 100 * cpu / seconds,
                    static_cast<unsigned long long>(analyser.analyses()));
        analyser.stop();
        recorder.stopPreview();
    }
    std::printf("the analysis's share of one core is the difference of the two lines (goal <= 25 %%)\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("KELVO_CAMERA", "virtual:scene:empty");
    QApplication app(argc, argv);
    holdOnOneCore();
    if (!CaptureDevice::hasVirtualCamera()) {
        std::printf("this build has no virtual camera\n");
        return 1;
    }
    const QString part = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&](const char *name) { return part.isEmpty() || part == QLatin1String(name); };
    if (runs("scenes")) {
        sceneMeasurements();
        newUserPictures();
    }
    if (runs("time"))
        analysisTime();
    if (runs("still"))
        stillScenes();
    if (runs("delay"))
        hintDelay();
    if (runs("stall"))
        stallAndShare();
    return 0;
}
