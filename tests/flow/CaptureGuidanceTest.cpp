// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"
#include "capture/CameraPermission.h"
#include "capture/ClipDirectory.h"
#include "capture/FaceGuidance.h"
#include "core/Settings.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/recorder/FaceGuideOverlay.h"
#include "flow/recorder/RecorderGuidance.h"
#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "i18n/Localized.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/RecorderButton.h"

#include <QAccessible>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>

namespace kelvo::test {
namespace {

// The recorder screen over a signed-in session, filming one of the virtual camera's scenes.
class CaptureGuidance : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        LivenessInteractor::retryAttempt = 0;
        server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.0;
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        qunsetenv("KELVO_CAMERA");
    }

    void showRecorder(const QString &scene)
    {
        qputenv("KELVO_CAMERA", ("virtual:scene:" + scene).toUtf8());
        const devserver::Tokens tokens = server().registerUser();
        OauthInformation oauth;
        oauth.accessToken = tokens.accessToken;
        oauth.refreshToken = tokens.refreshToken;
        oauth.tokenType = QStringLiteral("bearer");
        AuthInterceptor::sharedInstance().setOauthInformation(oauth);
        AppConfig::sharedInstance().setServerPath(server().baseUrl());
        AppConfig::sharedInstance().setConfig(Config::decode(server().settings().config));
        AuthenticatorListener::sharedInstance().delegate = delegate;
        ASSERT_TRUE(present(RecorderRouter::createModule(), host.get()));
        ASSERT_TRUE(waitUntil([&] { return recorder() != nullptr; }));
    }
    void closeRecorder()
    {
        ASSERT_TRUE(click(QStringLiteral("closeBtn")));
        waitForExit(300ms);
        delegate->calls.clear();
    }
    RecorderVC *recorder()
    {
        const auto views = host->findChildren<QWidget *>(QStringLiteral("RecorderVC"));
        return views.isEmpty() ? nullptr : qobject_cast<RecorderVC *>(ViewController::owning(views.first()));
    }
    QLabel *hintLabel() { return host->findChild<QLabel *>(QStringLiteral("faceGuideLbl")); }
    QString shownKey()
    {
        QLabel *label = hintLabel();
        return label ? label->property("hintKey").toString() : QString();
    }
    bool startEnabled()
    {
        RecorderVC *screen = recorder();
        return screen && screen->startBtn && screen->startBtn->isEnabled();
    }
    // Offline, a clip recorded in the upload mode, and the network alert that holds it: the
    // alert's retry button, or null.
    QPointer<QWidget> recordOffline()
    {
        server().settings().config[QStringLiteral("recordingMode")] = QStringLiteral("video");
        showRecorder(QStringLiteral("centred"));
        NetworkReachabilityManager::simulateReachable(false);
        if (!waitUntil([&] { return startEnabled(); }, 10s) || !click(QStringLiteral("startBtn")))
            return nullptr;
        return waitForWidget(QStringLiteral("retryBtn"), 15s);
    }
};

// Each scene of the virtual camera, through the real screen: the hint it settles on, in words
// and for a screen reader, and whether the start can be pressed.
TEST_F(CaptureGuidance, EachSceneGivesItsHintAndOnlyAWellPlacedFaceMayStart)
{
    struct Case {
        const char *scene;
        const char *key;
    };
    const Case cases[] = {
        {"centred", "FACE_GUIDE_READY"},      {"far", "FACE_GUIDE_MOVE_CLOSER"},
        {"close", "FACE_GUIDE_MOVE_BACK"},    {"off-centre", "FACE_GUIDE_CENTER"},
        {"two-faces", "FACE_GUIDE_MANY_FACES"}, {"dark", "FACE_GUIDE_MORE_LIGHT"},
        {"backlit", "FACE_GUIDE_MORE_LIGHT"}, {"empty", "FACE_GUIDE_NO_FACE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        showRecorder(QString::fromLatin1(c.scene));
        const QString key = QString::fromLatin1(c.key);
        EXPECT_TRUE(waitUntil([&] { return shownKey() == key; }, 8s)) << shownKey().toStdString();
        // The hint stays (no flicker) and the start follows it once "ready" has held a second.
        spin(1500ms);
        EXPECT_EQ(shownKey(), key);
        ASSERT_NE(hintLabel(), nullptr);
        EXPECT_EQ(hintLabel()->text(), localized(key));
        EXPECT_EQ(hintLabel()->accessibleName(), localized(key));
        EXPECT_TRUE(hintLabel()->isVisible());
        EXPECT_EQ(startEnabled(), key == QLatin1String("FACE_GUIDE_READY"));
        closeRecorder();
    }
}

// The preview view (480 pixels high with the development server's configuration) shows only the
// top of the camera's picture: the oval and its hint lie inside that, and the analyser judges the
// face against that same oval.
TEST_F(CaptureGuidance, TheOvalAndItsHintLieInsideTheVisiblePreview)
{
    showRecorder(QStringLiteral("centred"));
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_READY"); }, 8s));
    RecorderGuidance *guidance = recorder()->guidance();
    ASSERT_NE(guidance, nullptr);
    EXPECT_EQ(guideClipping(host.get()).toStdString(), "");
    const QRectF seen = guidance->overlay()->visibleArea();
    EXPECT_LT(seen.height(), 0.9); // the preview view cuts the picture off
    EXPECT_EQ(guidance->visibleArea(), seen);
    // A window resized keeps them inside.
    host->resize(420, 760);
    spin(300ms);
    EXPECT_EQ(guideClipping(host.get()).toStdString(), "");
    EXPECT_EQ(guidance->visibleArea(), guidance->overlay()->visibleArea());
    EXPECT_NE(guidance->visibleArea(), seen);
    closeRecorder();
}

TEST_F(CaptureGuidance, TheStartWaitsForReadyToHoldASecond)
{
    showRecorder(QStringLiteral("arrives"));
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_NO_FACE"); }));
    EXPECT_FALSE(startEnabled());
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_READY"); }, 10s));
    QElapsedTimer sinceReady;
    sinceReady.start();
    ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 5s));
    EXPECT_GE(sinceReady.elapsed(), 850);
    closeRecorder();
}

// The face leaves during the recording: the recording stops, its clip is deleted unsent, the
// hint says why, and no liveness attempt is spent.
TEST_F(CaptureGuidance, AFaceLostWhileRecordingStopsAndSendsNothing)
{
    server().settings().config[QStringLiteral("livenessRecordingTime")] = 6.0;
    showRecorder(QStringLiteral("leaves"));
    ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 10s));
    ASSERT_TRUE(click(QStringLiteral("startBtn")));
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_FACE_LOST"); }, 8s))
        << shownKey().toStdString();
    RecorderVC *screen = recorder();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->startBtn->isCounting());
    spin(1000ms);
    EXPECT_FALSE(screen->outputFileURL.has_value());
    EXPECT_TRUE(QDir(ClipDirectory::path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
    EXPECT_EQ(server().requestsTo(QStringLiteral("/link/liveness")).size(), 0);
    EXPECT_EQ(LivenessInteractor::retryAttempt, 0);
    EXPECT_FALSE(startEnabled()); // the room is empty: nothing to start with
    closeRecorder();
}

TEST_F(CaptureGuidance, HintsModeNeverHoldsTheStartBackAndOffIsTodaysScreen)
{
    Settings::setValue(QString::fromLatin1(FaceGuidanceSettings::modeKey), QStringLiteral("hints"));
    showRecorder(QStringLiteral("empty"));
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_NO_FACE"); }));
    EXPECT_TRUE(waitUntil([&] { return startEnabled(); }));
    closeRecorder();

    Settings::setValue(QString::fromLatin1(FaceGuidanceSettings::modeKey), QStringLiteral("off"));
    showRecorder(QStringLiteral("empty"));
    EXPECT_TRUE(waitUntil([&] { return startEnabled(); }));
    EXPECT_EQ(recorder()->guidance(), nullptr);
    EXPECT_EQ(host->findChild<QWidget *>(QStringLiteral("faceGuideOverlay")), nullptr);
    EXPECT_EQ(hintLabel(), nullptr);
    closeRecorder();
}

// A start without a configured camera (permission denied) reports its failure once, not again
// when the countdown would have ended.
TEST_F(CaptureGuidance, AStartWithoutACameraReportsOnce)
{
    CameraPermission::setScripted(CameraPermission::AuthorizationStatus::denied);
    showRecorder(QStringLiteral("centred"));
    // No picture ever comes: the guidance gives the start back so that the camera's error shows.
    ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 8s));
    ASSERT_TRUE(click(QStringLiteral("startBtn")));
    ASSERT_TRUE(click(QStringLiteral("okBtn"), 10s));
    // Past the end of the countdown (1 s): no second alert.
    spin(2500ms);
    EXPECT_FALSE(waitForWidget(QStringLiteral("okBtn"), 500ms)) << "the failure was reported twice";
    CameraPermission::resetScripted();
    closeRecorder();
}

// Offline, no transfer runs while the network alert shows: the start is given back, and taken
// again when the retry sends the clip.
TEST_F(CaptureGuidance, OfflineThePersonMayRecordAnew)
{
    const QPointer<QWidget> firstRetry = recordOffline();
    ASSERT_TRUE(firstRetry);
    ASSERT_TRUE(click(QStringLiteral("retryBtn"))); // still offline: the alert comes back
    // The first alert's button goes before the second alert's comes: only that one means the retry
    // has run (offline) and ended.
    ASSERT_TRUE(waitUntil([&] { return !firstRetry || !firstRetry->isVisible(); }, 10s));
    ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn"), 10s));
    EXPECT_TRUE(startEnabled());
    NetworkReachabilityManager::simulateReachable(true);
    ASSERT_TRUE(click(QStringLiteral("retryBtn")));
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(QStringLiteral("/link/liveness")).size() == 1; }, 10s));
    closeRecorder();
}

// A recording started while the clip waits for the alert's retry (a tap in the moment before the
// alert covers the screen) gives that clip up: the retry sends nothing, and only the new clip goes
// out when its recording ends. Both going out, the second one deleted the first under its transfer.
TEST_F(CaptureGuidance, ARecordingStartedBeforeTheRetryReplacesTheWaitingClip)
{
    ASSERT_TRUE(recordOffline());
    ASSERT_TRUE(startEnabled());
    const QString waiting = recorder()->outputFileURL.value_or(QUrl()).toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(waiting));
    QTest::mouseClick(recorder()->startBtn, Qt::LeftButton, Qt::NoModifier, recorder()->startBtn->rect().center());
    ASSERT_TRUE(waitUntil([&] { return recorder()->startBtn->isCounting(); }, 3s));
    EXPECT_FALSE(QFileInfo::exists(waiting)) << "the clip given up stayed on disk";
    NetworkReachabilityManager::simulateReachable(true);
    ASSERT_TRUE(click(QStringLiteral("retryBtn")));
    // The new recording (1 s) ends and its clip goes out; nothing else does.
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(QStringLiteral("/link/liveness")).size() == 1; }, 15s));
    spin(1500ms);
    EXPECT_EQ(server().requestsTo(QStringLiteral("/link/liveness")).size(), 1);
    closeRecorder();
}

} // namespace
} // namespace kelvo::test
