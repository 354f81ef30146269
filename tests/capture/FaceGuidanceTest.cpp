// SPDX-License-Identifier: Apache-2.0
#include "capture/CaptureConnection.h"
#include "capture/CaptureDevice.h"
#include "capture/CaptureSession.h"
#include "capture/FaceGuidance.h"
#include "capture/FaceGuidanceAnalyser.h"
#include "capture/VirtualCamera.h"
#include "TestSupport.h"

#include <QSet>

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
        {"centred", {0, 17, 40, 95}, FaceHint::ready},
        {"far", {0, 33, 80}, FaceHint::moveCloser},
        {"close", {0, 33, 80}, FaceHint::moveBack},
        {"off-centre", {0, 33, 80}, FaceHint::center},
        {"two-faces", {0, 33, 80}, FaceHint::manyFaces},
        {"dark", {0, 33, 80}, FaceHint::moreLight},
        {"backlit", {0, 33, 80}, FaceHint::moreLight},
        {"empty", {0, 33, 80}, FaceHint::noFace},
        {"arrives", {0, 30, 55}, FaceHint::noFace},
        {"arrives", {65, 90, 120}, FaceHint::ready},
        {"leaves", {0, 30, 55}, FaceHint::ready},
        {"leaves", {65, 90, 120}, FaceHint::noFace},
    };
    const FaceGuidance guidance(defaults());
    for (const Case &c : cases) {
        VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(c.scene));
        ASSERT_TRUE(camera.isValid()) << c.scene;
        for (const qint64 index : c.frames) {
            const auto result = guidance.analyse(previewFrame(camera, index));
            ASSERT_TRUE(result) << c.scene;
            EXPECT_EQ(faceHintKey(result->hint), faceHintKey(c.hint))
                << c.scene << " frame " << index << ": fill " << result->faceFill << ", face "
                << result->faceBrightness << ", around " << result->surroundBrightness;
        }
    }
}

TEST(FaceGuidance, AFaceThatMovesIsAskedToHoldStillOrToCentre)
{
    if (!CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    VirtualCamera camera(QStringLiteral("scene:drifting"));
    const FaceGuidance guidance(defaults());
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
    HintSmoother smoother(150);
    EXPECT_TRUE(smoother.add(FaceHint::noFace, 0)); // the first is shown at once
    // A flicker between two hints shorter than the hold time never shows.
    EXPECT_FALSE(smoother.add(FaceHint::ready, 100'000));
    EXPECT_FALSE(smoother.add(FaceHint::noFace, 200'000));
    EXPECT_FALSE(smoother.add(FaceHint::ready, 300'000));
    EXPECT_FALSE(smoother.add(FaceHint::center, 400'000)); // another candidate starts its own time
    EXPECT_FALSE(smoother.add(FaceHint::center, 500'000));
    EXPECT_TRUE(smoother.add(FaceHint::center, 550'000));
    EXPECT_EQ(smoother.shown(), FaceHint::center);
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
