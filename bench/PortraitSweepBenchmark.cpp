// SPDX-License-Identifier: Apache-2.0
// The capture guidance on a sweep of the face portrait as a new user would film it: five
// distances, four tilts, two light levels, two offsets and a soft focus, each a picture the virtual
// camera films with its own motion and noise. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/kelvo_sweep_bench [--seconds 8] [--demo build/examples/demo/kelvo-demo]
//     [--only "distance 2"] [--trace]
// Each row: the seconds from the camera's start to "ready" on screen (the hint shown after its
// hold), the hint changes per 10 s after the first hint, the hint shown most and at the end, and,
// with --demo, the demo's headless outcome with this camera and its number of liveness refusals.
// Goals: a scene in the working range reads "ready" within 2 s and succeeds at the first attempt;
// one outside it gets the hint that points the right way, and the start by 6 s; hint changes at
// most 1 per 10 s.
#include "capture/camera/CaptureDevice.h"
#include "capture/camera/CaptureSession.h"
#include "capture/face/FaceGuidance.h"
#include "capture/face/FaceGuidanceAnalyser.h"
#include "capture/camera/SessionPreset.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <memory>

namespace {

using namespace kelvo;

// The camera's landscape frame, and the upright middle of it that a portrait preview shows.
constexpr QSize cameraSize(640, 480);
// The portrait's face: its centre and width as fractions of the picture (512x512).
constexpr QPointF portraitFace(0.44, 0.245);
constexpr double portraitFaceWidth = 0.215;

struct Scene {
    QString name;
    double faceWidth = 0.32;        // of the upright middle's width
    QPointF centre{0.5, 0.335};     // in the upright middle, as fractions
    double tilt = 0;                // degrees
    double light = 1;               // 1: as photographed
    double blur = 0;                // Gaussian sigma, pixels of the camera frame
    const char *expected = "READY"; // the hint that points the right way
};

QList<Scene> sweep()
{
    QList<Scene> scenes;
    struct Distance {
        const char *name;
        double width;
        const char *hint;
    };
    for (const Distance d :
         {Distance{"distance 1 (farthest)", 0.14, "MOVE_CLOSER"}, Distance{"distance 2", 0.22, "READY"},
          Distance{"distance 3", 0.30, "READY"}, Distance{"distance 4", 0.38, "READY"},
          Distance{"distance 5 (nearest)", 0.50, "MOVE_BACK"}}) {
        Scene s;
        s.name = QLatin1String(d.name);
        s.faceWidth = d.width;
        s.expected = d.hint;
        scenes << s;
    }
    for (const double tilt : {-15.0, -10.0, 10.0, 15.0}) {
        Scene s;
        s.name = QStringLiteral("tilted %1 degrees").arg(tilt);
        s.tilt = tilt;
        scenes << s;
    }
    for (const double light : {0.45, 0.30}) {
        Scene s;
        s.name = QStringLiteral("light %1 %").arg(light * 100);
        s.light = light;
        s.expected = light < 0.4 ? "MORE_LIGHT" : "READY";
        scenes << s;
    }
    Scene off;
    off.name = QStringLiteral("off-centre");
    off.centre = QPointF(0.36, 0.335);
    off.expected = "CENTER";
    scenes << off;
    Scene high;
    high.name = QStringLiteral("higher in the frame");
    high.centre = QPointF(0.5, 0.24);
    high.expected = "CENTER";
    scenes << high;
    Scene soft;
    soft.name = QStringLiteral("soft focus");
    soft.blur = 2.5;
    scenes << soft;
    return scenes;
}

// The scene as a picture the size of the camera's frame: a plain wall, the portrait with its face
// where the scene wants it, the light and the focus.
QImage picture(const Scene &scene, const QImage &portrait)
{
    QImage image(cameraSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, cameraSize.width(), cameraSize.height());
    wall.setColorAt(0, QColor(205, 200, 188));
    wall.setColorAt(1, QColor(150, 146, 140));
    painter.fillRect(image.rect(), wall);
    // The virtual camera shows a picture 1.08 times the frame, centred: place the face so that it
    // lands where the scene wants it in the filmed frame.
    const double middleWidth = double(cameraSize.height()) * cameraSize.height() / cameraSize.width();
    const QPointF inFrame((cameraSize.width() - middleWidth) / 2 + scene.centre.x() * middleWidth,
                          scene.centre.y() * cameraSize.height());
    const QPointF middle(cameraSize.width() / 2.0, cameraSize.height() / 2.0);
    const QPointF at = middle + (inFrame - middle) / 1.08;
    const double scale = scene.faceWidth * middleWidth / 1.08 / (portraitFaceWidth * portrait.width());
    painter.translate(at);
    painter.rotate(scene.tilt);
    painter.scale(scale, scale);
    painter.drawImage(QPointF(-portraitFace.x() * portrait.width(), -portraitFace.y() * portrait.height()), portrait);
    painter.resetTransform();
    if (scene.light < 1)
        painter.fillRect(image.rect(), QColor(0, 0, 0, int(255 * (1 - scene.light))));
    painter.end();
    if (scene.blur > 0) {
        cv::Mat view(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
        cv::GaussianBlur(view, view, cv::Size(), scene.blur);
    }
    return image;
}

QRectF recorderArea()
{
    return FaceGuidanceSettings::visibleArea(QSizeF(480, 640), QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 480));
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Watched {
    double secondsToReady = -1;
    double changesPer10s = 0;
    QString most;
    QString last;
};

Watched watch(const QString &file, int seconds, bool trace)
{
    auto session = std::make_shared<CaptureSession>();
    session->setSessionPreset(SessionPreset::vga640x480);
    session->addInput(CaptureDeviceInput::create(CaptureDevice::virtualCamera(CaptureDevicePosition::front, file)));
    FaceGuidanceAnalyser analyser{FaceGuidanceSettings{}};
    analyser.setVisibleArea(recorderArea());
    QElapsedTimer clock;
    Watched seen;
    qint64 firstHintMs = -1;
    int changes = 0;
    QMap<QString, qint64> shownFor;
    QString shown;
    qint64 shownSince = 0;
    QObject::connect(&analyser, &FaceGuidanceAnalyser::hintChanged, [&](FaceHint hint) {
        const qint64 now = clock.elapsed();
        if (!shown.isEmpty())
            shownFor[shown] += now - shownSince;
        shown = faceHintKey(hint).mid(11);
        shownSince = now;
        if (trace)
            std::fprintf(stderr, "  %6.2f s %s\n", double(now) / 1000, qPrintable(shown));
        if (firstHintMs < 0)
            firstHintMs = now;
        else
            ++changes;
        if (hint == FaceHint::ready && seen.secondsToReady < 0)
            seen.secondsToReady = double(now) / 1000;
    });
    analyser.start(session, VideoOrientation::portrait, true);
    clock.start();
    session->startRunning();
    spin(seconds * 1000);
    const qint64 end = clock.elapsed();
    session->stopRunning();
    analyser.stop();
    if (!shown.isEmpty())
        shownFor[shown] += end - shownSince;
    qint64 longest = -1;
    for (auto it = shownFor.cbegin(); it != shownFor.cend(); ++it)
        if (it.value() > longest)
            longest = it.value(), seen.most = it.key();
    seen.last = shown;
    if (firstHintMs >= 0 && end > firstHintMs)
        seen.changesPer10s = changes * 10000.0 / double(end - firstHintMs);
    return seen;
}

// The demo's headless run with this picture as its camera: its outcome and liveness refusals.
QString demo(const QString &program, const QString &file, int *refusals)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {QStringLiteral("--headless"), QStringLiteral("--camera"), QStringLiteral("virtual:") + file,
                            QStringLiteral("--language"), QStringLiteral("en"), QStringLiteral("--timeout"),
                            QStringLiteral("150")});
    if (!process.waitForFinished(200000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("no end in 200 s");
    }
    const QString output = QString::fromUtf8(process.readAll());
    // Each verdict shows a dialog on the liveness screen (the time per screen lists it); the one
    // of a success confirms, and the refusal that ends a run shows none.
    const QRegularExpressionMatch outcome =
        QRegularExpression(QStringLiteral("^Verification (.*)$"), QRegularExpression::MultilineOption).match(output);
    const QRegularExpressionMatch perScreen =
        QRegularExpression(QStringLiteral("^Time per screen:(.*)$"), QRegularExpression::MultilineOption).match(output);
    const bool succeeded = outcome.captured(1).startsWith(QLatin1String("succeeded"));
    *refusals = int(perScreen.captured(1).count(QLatin1String("LivenessVC dialog"))) - (succeeded ? 1 : 0)
                + (outcome.captured(1).contains(QLatin1String("LivenessRefused")) ? 1 : 0);
    return outcome.hasMatch() ? outcome.captured(1) : QStringLiteral("exit %1").arg(process.exitCode());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("KELVO_CAMERA", "virtual:scene:empty");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds each scene is watched."),
                                           QStringLiteral("S"), QStringLiteral("8"));
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("The kelvo-demo program to run too."),
                                        QStringLiteral("PROGRAM"));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the pictures in this folder."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only the scenes whose name holds TEXT."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Print each hint shown, with its time."));
    parser.addOptions({secondsOption, demoOption, keepOption, onlyOption, traceOption});
    parser.addHelpOption();
    parser.process(app);
    if (!CaptureDevice::hasVirtualCamera()) {
        std::printf("this build has no virtual camera\n");
        return 1;
    }
    const QImage portrait =
        QImage(QStringLiteral(":/kelvo/camera/face-portrait.png")).convertToFormat(QImage::Format_RGB32);
    if (portrait.isNull()) {
        std::printf("the portrait cannot be read\n");
        return 1;
    }
    QTemporaryDir temporary;
    const QString folder = parser.isSet(keepOption) ? parser.value(keepOption) : temporary.path();
    QDir().mkpath(folder);
    std::printf("%-24s %-12s %9s %11s %-12s %-12s %s\n", "scene", "points to", "to ready", "changes/10s", "hint mostly",
                "hint at end", parser.isSet(demoOption) ? "demo (liveness refusals)" : "");
    for (const Scene &scene : sweep()) {
        if (parser.isSet(onlyOption) && !scene.name.contains(parser.value(onlyOption)))
            continue;
        const QString file = QDir(folder).filePath(
            QString(scene.name).replace(QRegularExpression(QStringLiteral("[^a-z0-9-]+")), QStringLiteral("_"))
            + QStringLiteral(".png"));
        picture(scene, portrait).save(file);
        const Watched seen = watch(file, parser.value(secondsOption).toInt(), parser.isSet(traceOption));
        QString outcome;
        if (parser.isSet(demoOption)) {
            int refusals = 0;
            outcome = demo(parser.value(demoOption), file, &refusals);
            outcome += QStringLiteral(" (%1)").arg(refusals);
        }
        std::printf("%-24s %-12s %8s %11.1f %-12s %-12s %s\n", qPrintable(scene.name), scene.expected,
                    seen.secondsToReady < 0 ? "never"
                                            : qPrintable(QStringLiteral("%1 s").arg(seen.secondsToReady, 0, 'f', 1)),
                    seen.changesPer10s, qPrintable(seen.most), qPrintable(seen.last), qPrintable(outcome));
        std::fflush(stdout);
    }
    return 0;
}
