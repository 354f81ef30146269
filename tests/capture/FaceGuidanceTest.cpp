// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/camera/CaptureSession.h"
#include "capture/face/FaceGuidance.h"
#include "capture/face/FaceGuidanceAnalyser.h"
#include "capture/camera/VirtualCamera.h"
#include "EdgeScene.h"
#include "TestSupport.h"

#include <QPainter>
#include <QSet>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

constexpr QSize cameraSize(640, 480);

// Frame `index` of a scene as the recorder's preview shows it: upright and mirrored.
QImage previewFrame(VirtualCamera &camera, qint64 index)
{
    return CaptureConnection::apply(camera.frame(cameraSize, index), VideoOrientation::portrait, true);
}

FaceGuidanceSettings defaults()
{
    return FaceGuidanceSettings{};
}

// The part of the frame the recorder shows with the development server's configuration on a
// 390×844 screen: the preview layer covers the screen, and its 480 pixels high view shows the top.
QRectF recorderArea()
{
    return FaceGuidanceSettings::visibleArea(QSizeF(480, 640), QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 480));
}

FaceGuidance recorderGuidance()
{
    FaceGuidance guidance(defaults());
    guidance.setVisibleArea(recorderArea());
    return guidance;
}

} // namespace

TEST(FaceGuidance, EachSceneGivesItsHint)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    // Frames well inside each scene's steady part (the camera films 30 a second).
    struct Case {
        const char *scene;
        QList<qint64> frames;
        FaceHint hint;
    };
    const Case cases[] = {
        {"centred", {0, 17, 40, 95}, FaceHint::ready},   {"far", {0, 33, 80}, FaceHint::moveCloser},
        {"close", {0, 33, 80}, FaceHint::moveBack},      {"off-centre", {0, 33, 80}, FaceHint::center},
        {"two-faces", {0, 33, 80}, FaceHint::manyFaces}, {"dark", {0, 33, 80}, FaceHint::moreLight},
        {"backlit", {0, 33, 80}, FaceHint::moreLight},   {"empty", {0, 33, 80}, FaceHint::noFace},
        {"arrives", {0, 30, 55}, FaceHint::noFace},      {"arrives", {65, 90, 120}, FaceHint::ready},
        {"leaves", {0, 30, 55}, FaceHint::ready},        {"leaves", {65, 90, 120}, FaceHint::noFace},
    };
    for (const Case &c : cases) {
        // Each scene from a fresh start: a whole search first, then searches around the face.
        FaceGuidance guidance = recorderGuidance();
        VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(c.scene));
        ASSERT_TRUE(camera.isValid()) << c.scene;
        for (const qint64 index : c.frames) {
            const auto result = guidance.analyse(previewFrame(camera, index));
            ASSERT_TRUE(result) << c.scene;
            EXPECT_EQ(faceHintKey(result->hint), faceHintKey(c.hint))
                << c.scene << " frame " << index << ": fill " << result->faceFill << ", face " << result->faceBrightness
                << ", around " << result->surroundBrightness;
        }
    }
}

// A person standing well back from the camera: the centred scene shrunk about the face until the
// face is at the whole search's smallest size, where the cascade misses it more often than not.
// The look for far faces finds it in a good share of the analyses, and those ask the person to come
// closer (the upright, tilted and turned looks alone: 1 in 16).
TEST(FaceGuidance, AFaceTooSmallForTheWholeSearchIsAskedToComeCloser)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    const QImage centred = VirtualCamera(QStringLiteral("scene:centred")).frame(cameraSize, 0);
    QImage far(centred.size(), QImage::Format_RGB32);
    {
        // A plain wall behind: the picture's frame stands out against it as a picture's does.
        QPainter painter(&far);
        QLinearGradient wall(0, 0, far.width(), far.height());
        wall.setColorAt(0, QColor(205, 200, 188));
        wall.setColorAt(1, QColor(150, 146, 140));
        painter.fillRect(far.rect(), wall);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF face(centred.width() / 2.0, centred.height() / 3.0);
        painter.translate(face);
        painter.scale(0.42, 0.42);
        painter.drawImage(-face, centred);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("far-away.png"));
    ASSERT_TRUE(far.save(path));
    VirtualCamera camera(path);
    FaceGuidance guidance = recorderGuidance();
    int closer = 0;
    int none = 0;
    HintSmoother shown(FaceGuidanceSettings{}.hintHoldMs, FaceGuidanceSettings{}.hintHoldAnalyses);
    QMap<QString, int> shownFor; // analyses each hint was on screen
    // Five analyses a second for 20 seconds, after the first round of looks: the cascade finds a
    // face this small in some frames only, so the count is taken over enough of them to hold.
    for (qint64 index = 0; index < 624; index += 6) {
        const auto result = guidance.analyse(previewFrame(camera, index));
        ASSERT_TRUE(result);
        shown.add(result->hint, index * 1'000'000 / 30);
        if (index < 24)
            continue;
        closer += result->hint == FaceHint::moveCloser ? 1 : 0;
        none += result->hint == FaceHint::noFace ? 1 : 0;
        ++shownFor[faceHintKey(shown.shown())];
    }
    EXPECT_GE(closer, 25) << none << " analyses found no face";
    // The picture's frame around the small face, or its head and shoulders, read as a large face
    // now and then, and things beside it as a second face: the person is told to come closer most of
    // the time (the second face takes up to a third of it), and seldom and briefly sent back (the
    // large face took its place for seconds at a time, and often).
    QString shares;
    for (auto it = shownFor.cbegin(); it != shownFor.cend(); ++it)
        shares += QStringLiteral("%1: %2 ").arg(it.key()).arg(it.value());
    EXPECT_GE(shownFor.value(faceHintKey(FaceHint::moveCloser)), 35) << shares.toStdString();
    EXPECT_LE(shownFor.value(faceHintKey(FaceHint::moveBack)), 10) << shares.toStdString();
}

TEST(FaceGuidance, AFaceThatMovesIsAskedToHoldStillOrToCentre)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    VirtualCamera camera(QStringLiteral("scene:drifting"));
    FaceGuidance guidance = recorderGuidance();
    QSet<QString> hints;
    std::optional<QPointF> previous;
    // Ten analyses a second over one three-second sweep and more.
    for (qint64 index = 0; index < 120; index += 3) {
        const auto result = guidance.analyse(previewFrame(camera, index), previous);
        ASSERT_TRUE(result);
        previous = result->faceCenter;
        hints.insert(faceHintKey(result->hint));
    }
    EXPECT_TRUE(hints.contains(QStringLiteral("FACE_GUIDE_HOLD_STILL"))) << hints.values().join(u' ').toStdString();
    EXPECT_TRUE(hints.contains(QStringLiteral("FACE_GUIDE_CENTER"))) << hints.values().join(u' ').toStdString();
}

// Between two searches of the whole frame the guidance looks only around the face it follows: a
// second face that comes in elsewhere is found by the next whole search, and from then on every
// analysis says so, until it is gone.
TEST(FaceGuidance, ASecondFaceThatComesInIsSeenAtTheNextWholeSearch)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    VirtualCamera camera(QStringLiteral("scene:centred"));
    FaceGuidance guidance = recorderGuidance();
    std::optional<QPointF> previous;
    int local = 0;
    for (qint64 index = 0; index < 12; index += 2) {
        const auto result = guidance.analyse(previewFrame(camera, index), previous);
        ASSERT_TRUE(result);
        ASSERT_EQ(faceHintKey(result->hint), faceHintKey(FaceHint::ready)) << index;
        previous = result->faceCenter;
        local += guidance.searchedWholeFrame() ? 0 : 1;
    }
    EXPECT_GE(local, 3); // the face is followed, not searched for each time
    // A second person, at the frame's lower left (a copy of the face, smaller), far from the first.
    const auto withSecond = [&](qint64 index) {
        QImage frame = previewFrame(camera, index);
        const QImage face = frame.copy(QRect(130, 50, 220, 260));
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(10, 400, 165, 195), face);
        return frame;
    };
    QStringList hints;
    for (qint64 index = 12; index < 40; index += 2) {
        const auto result = guidance.analyse(withSecond(index), previous);
        ASSERT_TRUE(result);
        previous = result->faceCenter;
        hints << faceHintKey(result->hint).mid(11);
    }
    // Seen within three analyses (a fifth of a second at 15 a second), then every time.
    const int first = int(hints.indexOf(QStringLiteral("MANY_FACES")));
    EXPECT_TRUE(first >= 0 && first < 3) << hints.join(u' ').toStdString();
    EXPECT_EQ(hints.mid(std::max(first, 0)).count(QStringLiteral("MANY_FACES")), hints.size() - std::max(first, 0))
        << hints.join(u' ').toStdString();
    // The second person leaves: one face again, followed again.
    const auto result = guidance.analyse(previewFrame(camera, 40), previous);
    ASSERT_TRUE(result);
    EXPECT_EQ(faceHintKey(result->hint), faceHintKey(FaceHint::ready));
}

// The oval goes where the screen shows the frame: a preview view smaller than the layer it holds
// cuts the frame off, and the oval (and the face judged against it) stays inside what is left.
TEST(FaceGuidance, TheOvalLiesInsideThePartOfTheFrameTheScreenShows)
{
    const QSizeF frame(480, 640);
    struct Case {
        const char *name;
        QRectF preview;
        QRectF shown;
        QRectF area; // expected, normalised
    };
    const Case cases[] = {
        // A 3:4 frame on a 3:4 view: all of it.
        {"fits", QRectF(0, 0, 300, 400), QRectF(0, 0, 300, 400), QRectF(0, 0, 1, 1)},
        // A tall screen shows the middle of the width.
        {"tall", QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 844), QRectF(0.1920, 0, 0.6161, 1)},
        // The recorder with a 480 pixels high preview view: the top of that.
        {"clipped", QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 480), QRectF(0.1920, 0, 0.6161, 0.5687)},
        // A view further down the screen shows the lower part.
        {"lower", QRectF(0, 0, 390, 844), QRectF(0, 500, 390, 344), QRectF(0.1920, 0.5924, 0.6161, 0.4076)},
        // A wide view on a layer of its own size: the middle of the height.
        {"wide", QRectF(0, 0, 640, 240), QRectF(0, 0, 640, 240), QRectF(0, 0.3594, 1, 0.2813)},
        // Nothing of the preview shows: the whole frame, never an empty area.
        {"hidden", QRectF(0, 0, 390, 844), QRectF(600, 0, 100, 100), QRectF(0, 0, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF area = FaceGuidanceSettings::visibleArea(frame, c.preview, c.shown);
        EXPECT_NEAR(area.x(), c.area.x(), 1e-3);
        EXPECT_NEAR(area.y(), c.area.y(), 1e-3);
        EXPECT_NEAR(area.width(), c.area.width(), 1e-3);
        EXPECT_NEAR(area.height(), c.area.height(), 1e-3);
        const QRectF pixels(area.x() * frame.width(), area.y() * frame.height(), area.width() * frame.width(),
                            area.height() * frame.height());
        // Any oval setting, an edge-hugging centre too, stays inside.
        for (const QPointF place : {QPointF(0.5, 0.2), QPointF(0.05, 2.0)}) {
            FaceGuidanceSettings settings;
            settings.ovalCenterX = place.x();
            settings.ovalTop = place.y();
            const QRectF oval = settings.oval(frame, area);
            EXPECT_TRUE(pixels.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(oval))
                << oval.x() << "," << oval.y() << " " << oval.width() << "x" << oval.height();
            EXPECT_GT(oval.width(), pixels.width() * 0.3);
        }
    }
}

// A face judged ready against the whole frame's oval is judged against the visible part's oval
// once the screen shows less.
TEST(FaceGuidance, TheFaceIsJudgedAgainstTheOvalThePersonSees)
{
    const QImage frame = [] {
        QImage image(480, 640, QImage::Format_Grayscale8);
        image.fill(160);
        return image;
    }();
    FaceGuidance guidance(defaults());
    const QRectF whole = guidance.settings().oval(frame.size());
    const QRectF face(whole.x() / 480 + whole.width() / 480 * 0.15, whole.center().y() / 640 - 0.1,
                      whole.width() / 480 * 0.7, 0.2);
    EXPECT_EQ(faceHintKey(guidance.assess(frame, {face}).hint), faceHintKey(FaceHint::ready));
    // The visible part is narrower: the same face is now too large for its oval.
    guidance.setVisibleArea(recorderArea());
    EXPECT_EQ(faceHintKey(guidance.assess(frame, {face}).hint), faceHintKey(FaceHint::moveBack));
}

TEST(FaceGuidance, UnknownScenesAreRefusedWithTheirNames)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    VirtualCamera camera(QStringLiteral("scene:nowhere"));
    QString error;
    EXPECT_FALSE(camera.isValid(&error));
    EXPECT_TRUE(error.contains(QLatin1String("nowhere"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("two-faces"))) << error.toStdString();
}

TEST(HintSmoother, AHintIsShownOnlyOnceItHasHeld)
{
    HintSmoother smoother(150, 3);
    EXPECT_TRUE(smoother.add(FaceHint::noFace, 0)); // the first is shown at once
    // A flicker between two hints shorter than the hold time never shows.
    EXPECT_FALSE(smoother.add(FaceHint::ready, 100'000));
    EXPECT_FALSE(smoother.add(FaceHint::noFace, 200'000));
    EXPECT_FALSE(smoother.add(FaceHint::ready, 300'000));
    EXPECT_FALSE(smoother.add(FaceHint::center, 400'000)); // another candidate starts its own time
    EXPECT_FALSE(smoother.add(FaceHint::center, 500'000));
    EXPECT_TRUE(smoother.add(FaceHint::center, 550'000));
    EXPECT_EQ(smoother.shown(), FaceHint::center);
    // Long enough but too few analyses in a row (the analyses came slowly): not yet.
    EXPECT_FALSE(smoother.add(FaceHint::ready, 600'000));
    EXPECT_FALSE(smoother.add(FaceHint::ready, 900'000));
    EXPECT_TRUE(smoother.add(FaceHint::ready, 950'000));

    // A far face lost for a few analyses is still there; lost for three holds, it is gone.
    EXPECT_FALSE(smoother.add(FaceHint::moveCloser, 1'000'000));
    EXPECT_FALSE(smoother.add(FaceHint::moveCloser, 1'050'000));
    EXPECT_FALSE(smoother.add(FaceHint::moveCloser, 1'100'000));
    EXPECT_TRUE(smoother.add(FaceHint::moveCloser, 1'150'000));
    qint64 time = 1'150'000;
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(smoother.add(FaceHint::noFace, time += 50'000)) << i;
    EXPECT_FALSE(smoother.add(FaceHint::moveCloser, time += 50'000));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(smoother.add(FaceHint::noFace, time += 60'000)) << i;
    EXPECT_TRUE(smoother.add(FaceHint::noFace, time += 60'000));
    EXPECT_EQ(smoother.shown(), FaceHint::noFace);
}

// "Ready" held for a second counts when the analyses said so through 80 % of the last 1.25 s.
TEST(ReadyWindow, ReadyCountsWhenItHeldThroughMostOfTheWindow)
{
    struct Case {
        const char *name;
        QString pattern; // one analysis every 50 ms: R ready, x anything else
        bool held;
    };
    const Case cases[] = {
        {"ready for just under a second", QString(20, u'R'), false},
        {"ready for a second", QString(21, u'R'), true},
        {"ready with a moment's other hint", QStringLiteral("RRRRRRRRRRxxRRRRRRRRRRRR"), true},
        {"ready too often broken", QStringLiteral("RRRxRRRxRRRxRRRxRRRxRRRxR"), false},
        {"other hint last", QString(25, u'R') + u'x', false},
        {"long gap before the last", QStringLiteral("xxxxxxxxxx") + QString(21, u'R'), true},
    };
    for (const Case &c : cases) {
        ReadyWindow window(1000);
        qint64 time = 5'000'000;
        for (const QChar hint : c.pattern) {
            window.add(hint == u'R', time);
            time += 50'000;
        }
        EXPECT_EQ(window.held(), c.held) << c.name;
    }
    // Analyses that stalled for seconds do not speak for the time between.
    ReadyWindow stalled(1000);
    stalled.add(true, 0);
    stalled.add(true, 1'100'000);
    EXPECT_FALSE(stalled.held());
}

// A face just outside a limit is judged out while it is not ready, and still ready once it is:
// leaving "ready" takes more than entering it.
TEST(FaceGuidance, ADeadBandKeepsAReadyFaceReady)
{
    const FaceGuidanceSettings settings;
    FaceGuidance guidance(settings);
    guidance.setVisibleArea(recorderArea());
    // A lit face on a lit wall; only the face box's size and place matter here.
    QImage frame(480, 640, QImage::Format_Grayscale8);
    frame.fill(150);
    const QRectF oval = settings.oval(frame.size(), recorderArea());
    const QSizeF size = frame.size();
    // A face of `fill` of the oval's width, its centre `offset` of the oval's half width to the side.
    const auto face = [&](double fill, double offset) {
        const double width = fill * oval.width();
        const QPointF centre = oval.center() + QPointF(offset * oval.width() / 2, 0);
        return QRectF((centre.x() - width / 2) / size.width(), (centre.y() - width * 0.6) / size.height(),
                      width / size.width(), width * 1.2 / size.height());
    };
    struct Case {
        const char *name;
        double fill;
        double offset;
        FaceHint entering;
        FaceHint holding;
    };
    const Case cases[] = {
        {"in the middle", 0.7, 0.0, FaceHint::ready, FaceHint::ready},
        {"a little small", settings.minFaceFill * 0.95, 0.0, FaceHint::moveCloser, FaceHint::ready},
        {"much too small", settings.minFaceFill * 0.8, 0.0, FaceHint::moveCloser, FaceHint::moveCloser},
        {"a little large", settings.maxFaceFill * 1.05, 0.0, FaceHint::moveBack, FaceHint::ready},
        {"much too large", settings.maxFaceFill * 1.2, 0.0, FaceHint::moveBack, FaceHint::moveBack},
        {"a little aside", 0.7, settings.centerTolerance + 0.07, FaceHint::center, FaceHint::ready},
        {"far aside", 0.7, settings.centerTolerance + 0.3, FaceHint::center, FaceHint::center},
    };
    for (const Case &c : cases) {
        const QList<QRectF> faces{face(c.fill, c.offset)};
        guidance.setHoldingReady(false);
        EXPECT_EQ(faceHintKey(guidance.assess(frame, faces).hint), faceHintKey(c.entering)) << c.name;
        guidance.setHoldingReady(true);
        EXPECT_EQ(faceHintKey(guidance.assess(frame, faces).hint), faceHintKey(c.holding)) << c.name;
    }
}

// Seven seconds of a face at the very edge of "ready" (longer than the camera's sways), through the
// analyser's own steps (15 analyses a second, each judged knowing the hint shown, held back by the
// smoother): the hint shown changes at most once. Without the dead band and the analyses in a row, the same scene flickers.
TEST(FaceGuidance, AFaceAtTheEdgeOfReadyGivesAHintThatHoldsStill)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    double share = 0;
    const QString picture = test::edgeOfReadyPicture(QDir(folder.path()), &share);
    ASSERT_FALSE(picture.isEmpty()) << "no shift puts the face at the edge; last share of ready " << share;
    struct Case {
        const char *name;
        double deadBand;
        int holdAnalyses;
        int fewest;
        int most;
    };
    const Case cases[] = {
        {"with the dead band", -1, 3, 0, 1},
        {"without it (the fixture shows the fault)", 0, 1, 2, 1000},
    };
    // Every other frame of the camera's 30 a second, in grey (all the guidance looks at).
    VirtualCamera camera(picture);
    QList<QImage> frames;
    for (qint64 index = 0; index < 210; index += 2)
        frames << previewFrame(camera, index).convertToFormat(QImage::Format_Grayscale8);
    for (const Case &c : cases) {
        FaceGuidanceSettings settings;
        if (c.deadBand >= 0)
            settings.fillDeadBand = settings.centerDeadBand = c.deadBand;
        FaceGuidance guidance(settings);
        guidance.setVisibleArea(recorderArea());
        HintSmoother smoother(settings.hintHoldMs, c.holdAnalyses);
        std::optional<QPointF> previous;
        QStringList shown;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            guidance.setHoldingReady(smoother.hasShown() && smoother.shown() == FaceHint::ready);
            const auto result = guidance.analyse(frames[i], previous);
            ASSERT_TRUE(result);
            previous = result->faceCenter;
            if (smoother.add(result->hint, i * 2 * 1'000'000 / 30))
                shown << faceHintKey(smoother.shown()).mid(11);
        }
        const int changes = int(shown.size()) - 1;
        EXPECT_GE(changes, c.fewest) << c.name << ": " << shown.join(u' ').toStdString();
        EXPECT_LE(changes, c.most) << c.name << ": " << shown.join(u' ').toStdString();
    }
}

TEST(FaceGuidanceAnalyser, FollowsTheNewestFrameOffTheGuiThread)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    auto session = std::make_shared<CaptureSession>();
    session->setSessionPreset(SessionPreset::vga640x480);
    const auto input = CaptureDeviceInput::create(
        CaptureDevice::virtualCamera(CaptureDevicePosition::front, QStringLiteral("scene:arrives")));
    ASSERT_TRUE(input);
    session->addInput(input);
    FaceGuidanceAnalyser analyser(defaults());
    analyser.setVisibleArea(recorderArea());
    QList<FaceHint> shown;
    int analysed = 0;
    QObject::connect(&analyser, &FaceGuidanceAnalyser::hintChanged, [&](FaceHint hint) { shown.append(hint); });
    QObject::connect(&analyser, &FaceGuidanceAnalyser::analysed, [&](FaceHint, qint64) { ++analysed; });
    analyser.start(session, VideoOrientation::portrait, true);
    session->startRunning();
    ASSERT_TRUE(test::waitUntil([&] { return shown.contains(FaceHint::ready); }, std::chrono::seconds(8)));
    session->stopRunning();
    analyser.stop();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), FaceHint::noFace);
    EXPECT_EQ(shown.last(), FaceHint::ready);
    EXPECT_GE(analysed, 8); // two seconds of an empty room, then the face
}
