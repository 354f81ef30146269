// SPDX-License-Identifier: Apache-2.0
#include "EdgeScene.h"
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"
#include "capture/camera/CameraPermission.h"
#include "capture/clips/ClipDirectory.h"
#include "capture/face/FaceGuidance.h"
#include "capture/encode/MovieFileOutput.h"
#include "capture/encode/VideoRecorder.h"
#include "core/Settings.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/recorder/FaceGuideOverlay.h"
#include "flow/recorder/RecorderGuidance.h"
#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "i18n/LocalizeStrings.h"
#include "i18n/Localized.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/RecorderButton.h"

#include <QAccessible>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <functional>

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

    // `scene`: one of the virtual camera's scenes, or a picture's path.
    void showRecorder(const QString &scene)
    {
        const QString camera = scene.startsWith(u'/') ? scene : QStringLiteral("scene:") + scene;
        qputenv("KELVO_CAMERA", ("virtual:" + camera).toUtf8());
        ASSERT_TRUE(showSignedIn<RecorderRouter>());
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
    // The start button reads as before any count (never a time left), enabled or not.
    void expectNoTimeLeft()
    {
        RecorderVC *screen = recorder();
        ASSERT_TRUE(screen && screen->startBtn);
        EXPECT_FALSE(screen->startBtn->isCounting());
        EXPECT_EQ(screen->startBtn->title(ControlState::disabled).toStdString(),
                  LocalizeStrings::Recordering::start().toStdString());
        EXPECT_EQ(screen->startBtn->currentTitle().toStdString(), LocalizeStrings::Recordering::start().toStdString());
    }
    int linkRequests() { return int(server().requestsTo(QStringLiteral("/link/liveness")).size()); }
    // The next liveness link is refused, `delayMs` after it is asked for (the clip travels meanwhile).
    void refuseLink(int delayMs)
    {
        devserver::ScriptedReply reply;
        reply.path = QStringLiteral("/link/liveness");
        reply.status = 400;
        reply.body = R"({"status":400,"message":"No link."})";
        server().settings().scenarios.scripted.append(reply);
        server().settings().scenarios.delaysMs[reply.path] = delayMs;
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
        {"centred", "FACE_GUIDE_READY"},      {"far", "FACE_GUIDE_MOVE_CLOSER"},      {"close", "FACE_GUIDE_MOVE_BACK"},
        {"off-centre", "FACE_GUIDE_CENTER"},  {"two-faces", "FACE_GUIDE_MANY_FACES"}, {"dark", "FACE_GUIDE_MORE_LIGHT"},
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

// "Ready" held for a second is the fast path to the start: well before the unlock time.
TEST_F(CaptureGuidance, TheStartWaitsForReadyToHoldASecond)
{
    QElapsedTimer sinceShown;
    sinceShown.start();
    showRecorder(QStringLiteral("arrives"));
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_NO_FACE"); }));
    EXPECT_FALSE(startEnabled());
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_READY"); }, 10s));
    QElapsedTimer sinceReady;
    sinceReady.start();
    ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 5s));
    // A second of "ready" counts from the first analysis that said so, a few before the hint shows.
    EXPECT_GE(sinceReady.elapsed(), 600);
    EXPECT_LT(sinceShown.elapsed(), 5000) << "the start came by the unlock time, not by the face";
    closeRecorder();
}

// A face the guidance cannot rate "ready" never locks the person out: the start comes by the unlock
// time after the screen appears, the hint stays and keeps its word.
TEST_F(CaptureGuidance, TheStartComesBySixSecondsWhateverTheHint)
{
    struct Case {
        const char *scene;
        const char *key;
    };
    for (const Case &c : {Case{"empty", "FACE_GUIDE_NO_FACE"}, Case{"far", "FACE_GUIDE_MOVE_CLOSER"}}) {
        SCOPED_TRACE(c.scene);
        QElapsedTimer sinceShown;
        sinceShown.start();
        showRecorder(QString::fromLatin1(c.scene));
        const QString key = QString::fromLatin1(c.key);
        ASSERT_TRUE(waitUntil([&] { return shownKey() == key; }, 5s)) << shownKey().toStdString();
        EXPECT_FALSE(startEnabled());
        ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 8s));
        EXPECT_GE(sinceShown.elapsed(), 5000);
        EXPECT_LE(sinceShown.elapsed(), 6800);
        spin(500ms);
        EXPECT_TRUE(startEnabled()) << "the hint took the start back";
        EXPECT_EQ(shownKey(), key);
        ASSERT_NE(hintLabel(), nullptr);
        EXPECT_TRUE(hintLabel()->isVisible());
        EXPECT_EQ(hintLabel()->text(), localized(key));
        closeRecorder();
    }
}

// A face at the very edge of the place that counts as ready, moved by the camera's own sway and
// noise: alone, the analyses flip between "ready" and "centre"; the hint on screen holds still.
TEST_F(CaptureGuidance, AFaceAtTheEdgeOfTheOvalDoesNotFlicker)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    double share = 0;
    const QString picture = edgeOfReadyPicture(QDir(folder.path()), &share);
    ASSERT_FALSE(picture.isEmpty()) << "no shift puts the face at the edge; last share of ready " << share;
    showRecorder(picture);
    RecorderGuidance *guidance = recorder()->guidance();
    ASSERT_NE(guidance, nullptr);
    QStringList shown;
    QObject::connect(guidance, &RecorderGuidance::hintShown, guidance,
                     [&](FaceHint hint) { shown << faceHintKey(hint).mid(11); });
    ASSERT_TRUE(waitUntil([&] { return shownKey() != QLatin1String("FACE_GUIDE_NO_FACE"); }, 5s));
    shown.clear();
    spin(8s);
    EXPECT_LE(shown.size(), 1) << "the hint changed " << shown.size()
                               << " times in 8 s: " << shown.join(u' ').toStdString() << " (share of ready analyses "
                               << share << ")";
    closeRecorder();
}

// The face leaves during the recording. Started with the face ready, the recording stops, its clip
// is deleted unsent, the hint says why, and no liveness attempt is spent. Started by the unlock
// time (the guidance never saw one face), the recording is never stopped by the guidance: the
// clip goes to the server, which judges it.
TEST_F(CaptureGuidance, OnlyARecordingStartedWithTheFaceReadyStopsWhenTheFaceLeaves)
{
    struct Case {
        const char *scene;
        bool stops;
    };
    for (const Case &c : {Case{"leaves", true}, Case{"empty", false}}) {
        SCOPED_TRACE(c.scene);
        server().settings().config[QStringLiteral("livenessRecordingTime")] = c.stops ? 6.0 : 2.5;
        refuseLink(1500);
        showRecorder(QString::fromLatin1(c.scene));
        ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 10s));
        ASSERT_TRUE(click(QStringLiteral("startBtn")));
        RecorderVC *screen = recorder();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitUntil([&] { return screen->startBtn->isCounting(); }, 3s));
        EXPECT_EQ(screen->guidance()->watchesFace(), c.stops);
        if (c.stops) {
            ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_FACE_LOST"); }, 8s))
                << shownKey().toStdString();
            spin(1000ms);
            EXPECT_FALSE(screen->outputFileURL.has_value());
            EXPECT_TRUE(QDir(ClipDirectory::path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
            EXPECT_EQ(linkRequests(), 0);
            EXPECT_FALSE(startEnabled()); // the room is empty: the start waits for the unlock time
            expectNoTimeLeft();
        } else {
            // Past the time a lost face is given: the recording runs to its end and goes out.
            ASSERT_TRUE(waitUntil([&] { return screen->loadingContainerVw()->isVisible(); }, 10s));
            EXPECT_EQ(shownKey(), QStringLiteral("FACE_GUIDE_NO_FACE"));
            EXPECT_TRUE(screen->outputFileURL.has_value());
            ASSERT_TRUE(click(QStringLiteral("okBtn"), 10s));
            ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); }, 5s));
        }
        EXPECT_EQ(LivenessInteractor::retryAttempt, 0);
        closeRecorder();
        server().settings().scenarios.delaysMs.clear();
        server().settings().scenarios.scripted.clear();
        server().clearLogs();
    }
}

// A start the camera refuses (the movie output has no active connection) records nothing: the
// guidance does not watch a face for it, so a face that leaves afterwards takes nothing with it;
// the next recording goes out.
TEST_F(CaptureGuidance, AFailedStartLeavesNothingToStopOrDiscard)
{
    showRecorder(QStringLiteral("leaves"));
    ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 10s));
    RecorderVC *screen = recorder();
    ASSERT_NE(screen, nullptr);
    const auto output = screen->videoRecorder()->movieFileOutput();
    ASSERT_TRUE(output && output->connection(MediaType::video));
    output->connection(MediaType::video)->setEnabled(false);
    ASSERT_TRUE(click(QStringLiteral("startBtn")));
    ASSERT_TRUE(click(QStringLiteral("okBtn"), 10s));
    output->connection(MediaType::video)->setEnabled(true);
    EXPECT_FALSE(screen->guidance()->isRecording());
    expectNoTimeLeft();
    // The face leaves (two seconds into the scene) and stays away past the face-lost time.
    ASSERT_TRUE(waitUntil([&] { return shownKey() == QLatin1String("FACE_GUIDE_NO_FACE"); }, 8s));
    spin(1500ms);
    EXPECT_EQ(shownKey(), QStringLiteral("FACE_GUIDE_NO_FACE"));
    // The unlock time after the failed attempt gives the start back; that recording goes out.
    ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 8s));
    ASSERT_TRUE(click(QStringLiteral("startBtn")));
    ASSERT_TRUE(waitUntil([&] { return linkRequests() == 1; }, 10s)) << "the clip after the failed start vanished";
    closeRecorder();
}

// However an attempt ends, the start button reads as before it: the last second of the count
// ("00 : 00") never stays on the disabled button.
TEST_F(CaptureGuidance, TheCountdownLeavesNoTimeOnTheStartButton)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool travels;    // the clip goes out (the start stays off meanwhile)
        QString waitFor; // the alert's button that shows once the attempt is over
    };
    const Case cases[] = {
        {"the clip travels, then the server refuses", [&] { refuseLink(1500); }, true, QStringLiteral("okBtn")},
        {"offline", [] { NetworkReachabilityManager::simulateReachable(false); }, false, QStringLiteral("retryBtn")},
    };
    // Two seconds: the count shows its last second before it ends.
    server().settings().config[QStringLiteral("livenessRecordingTime")] = 2.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        showRecorder(QStringLiteral("centred"));
        ASSERT_TRUE(waitUntil([&] { return startEnabled(); }, 10s));
        ASSERT_TRUE(click(QStringLiteral("startBtn")));
        RecorderVC *screen = recorder();
        ASSERT_TRUE(waitUntil([&] { return screen->startBtn->isCounting(); }, 3s));
        ASSERT_TRUE(waitUntil([&] { return !screen->startBtn->isCounting(); }, 5s));
        if (c.travels) {
            ASSERT_TRUE(waitUntil([&] { return screen->loadingContainerVw()->isVisible(); }, 5s));
            EXPECT_FALSE(startEnabled());
            expectNoTimeLeft();
        }
        ASSERT_TRUE(waitForWidget(c.waitFor, 10s));
        expectNoTimeLeft();
        // Online again: the alert's button ends the attempt (ok), or sends the clip (retry).
        NetworkReachabilityManager::simulateReachable(true);
        ASSERT_TRUE(click(c.waitFor));
        if (c.travels)
            ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); }, 5s));
        else
            ASSERT_TRUE(waitUntil([&] { return linkRequests() == 1; }, 10s));
        closeRecorder();
        server().settings().scenarios.delaysMs.clear();
        server().settings().scenarios.scripted.clear();
        server().clearLogs();
    }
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
