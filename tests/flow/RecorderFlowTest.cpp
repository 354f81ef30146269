// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "ClipReader.h"
#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"
#include "api/services/UserService.h"
#include "capture/preview/PreviewView.h"
#include "capture/preview/VideoPreviewLayer.h"
#include "capture/encode/VideoRecorder.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/recorder/RecorderInteractor.h"
#include "flow/recorder/RecorderPresenter.h"
#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "i18n/LocalizeStrings.h"
#include "media/RecordingManager.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/DialogView.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/Labels.h"
#include "ui/controls/RecorderButton.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

// The recorder screen on its own, over a signed-in session, filming the virtual camera.
class Recorder : public FlowTest {
protected:
    // Sets the virtual camera through the environment and resets the static retry counter. It also
    // sets a 1 s recording time so that clips stay short unless a case changes it.
    void SetUp() override
    {
        FlowTest::SetUp();
        qputenv("KELVO_CAMERA", "virtual");
        LivenessInteractor::retryAttempt = 0;
        server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.0;
    }
    void TearDown() override
    {
        // The camera variable is unset only after the base teardown has run.
        FlowTest::TearDown();
        qunsetenv("KELVO_CAMERA");
    }

    // The recorder over a signed-in session, as a registration leaves it.
    void showRecorder() { ASSERT_TRUE(showSignedIn<RecorderRouter>()); }
    RecorderVC *recorder()
    {
        const auto views = host->findChildren<QWidget *>(QStringLiteral("RecorderVC"));
        // Finds the recorder's widget by object name and maps it back to its controller; returns
        // nullptr when no recorder is shown.
        return views.isEmpty() ? nullptr : qobject_cast<RecorderVC *>(ViewController::owning(views.first()));
    }
    void script(const QString &path, int status, const QByteArray &body)
    {
        devserver::ScriptedReply reply;
        reply.path = path;
        reply.status = status;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }
    int requestsTo(const QString &path) { return int(server().requestsTo(path).size()); }

    // Presses start once the camera shows a picture; true once the recording has ended.
    bool record()
    {
        RecorderVC *screen = recorder();
        // Start is pressed only after the preview has shown at least one frame, so the recording
        // has a picture.
        if (!screen || !waitUntil([&] { return screen->videoRecorder()->previewLayer()->shownFrames() > 0; }))
            return false;
        // The previous clip's URL is kept so that a new recording on the same screen is told apart
        // from the last one.
        const std::optional<QUrl> before = screen->outputFileURL;
        if (!click(QStringLiteral("startBtn")))
            return false;
        return waitUntil([&] { return screen->outputFileURL && screen->outputFileURL != before; }, 15s);
    }
    QString alertMessage()
    {
        // The alert counts as shown once its okBtn appears within 15 s; the fixed text stands for
        // no alert.
        return waitForWidget(QStringLiteral("okBtn"), 15s) ? textOf(QStringLiteral("msgLbl"))
                                                           : QStringLiteral("<no alert>");
    }
};

// One clip in each recording mode reaches the server, which judges it live; the liveness screen
// follows. The clip lasts the configured time to within one frame.
TEST_F(Recorder, EachModeSendsAClipOfTheConfiguredLengthThatPasses)
{
    for (const char *mode : {"full", "compact", "video"}) {
        SCOPED_TRACE(mode);
        // The mode and length are set before the screen is made, so the new screen reads them from
        // the configuration.
        server().settings().config[QStringLiteral("recordingMode")] = QString::fromLatin1(mode);
        // This overrides the 1 s set in SetUp for these clips.
        server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.5;
        // The link comes late, so the clip can be read before it is sent and deleted.
        server().settings().scenarios.delaysMs[QStringLiteral("/link/liveness")] = 500;
        showRecorder();
        ASSERT_TRUE(record());
        RecorderVC *screen = recorder();
        ASSERT_TRUE(waitUntil([&] { return screen->outputFileURL.has_value(); }));
        const QString file = screen->outputFileURL->toLocalFile();
        // The clip is read right after recording, while the delayed link still holds its transfer
        // and deletion back.
        const devserver::ClipInfo clip = devserver::readClip(file);
        ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("LivenessVC"); }, 20s));
        EXPECT_FALSE(QFile::exists(file)) << "the clip stays on disk after its transfer";
        QWidget *button = waitForWidget(QStringLiteral("dialogBtn"), 20s);
        auto *dialog = button ? qobject_cast<DialogView *>(button->parentWidget()) : nullptr;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLbl()->text(), Liveness::confirmedMessage());
        EXPECT_EQ(requestsTo(QStringLiteral("/link/liveness")), 1);
        // Video mode uploads a file; the other modes stream the clip.
        if (QLatin1String(mode) == QLatin1String("video"))
            EXPECT_EQ(server().uploads().size(), 1);
        else
            EXPECT_EQ(server().streams().size(), 1);

        ASSERT_TRUE(clip.ok) << clip.error.toStdString();
        EXPECT_EQ(clip.codec, QStringLiteral("h264"));
        ASSERT_GT(clip.frameRate, 0);
        // The tolerance is one frame. For example, at 30 frames per second a duration of 1.52 s
        // passes (0.02 ≤ 0.033), but 1.54 s does not.
        EXPECT_LE(std::abs(clip.durationSeconds - 1.5), 1.0 / clip.frameRate) << clip.durationSeconds;

        ASSERT_TRUE(click(QStringLiteral("closeBtn")));
        waitForExit(300ms);
        expectOneExit(QStringLiteral("cancel"));
        delegate->calls.clear();
        // The delegate and server logs are cleared so the next mode's request and upload counts
        // start from zero.
        server().clearLogs();
    }
}

TEST_F(Recorder, ALinkRefusalShowsTheServersTextAndOkGivesTheCameraBack)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QString shown;
    };
    const QList<Case> cases = {
        {"refused with a text", 400, R"({"status":400,"message":"No link for this session."})",
         QStringLiteral("No link for this session.")},
        {"no status", 200, R"({"message":{"link":"http://127.0.0.1:1/upload/x"}})", CommonStrings::unknownError()},
    };
    // In video mode a successful link leads to an upload, so an empty uploads list shows nothing
    // was sent.
    server().settings().config[QStringLiteral("recordingMode")] = QStringLiteral("video");
    showRecorder();
    // Each clip shows the user's face: only the newest one is kept, and none once the screen goes.
    QStringList clips;
    // Records a clip and remembers its path so that later checks can see which clips are still on
    // disk.
    const auto recordClip = [&] {
        const bool recorded = record();
        if (recorded)
            clips.append(recorder()->outputFileURL->toLocalFile());
        return recorded;
    };
    const auto keptClips = [&] {
        QStringList kept;
        for (const QString &clip : std::as_const(clips)) {
            if (QFile::exists(clip))
                kept.append(clip);
        }
        return kept;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script(QStringLiteral("/link/liveness"), c.status, c.body);
        ASSERT_TRUE(recordClip());
        EXPECT_EQ(alertMessage(), c.shown);
        EXPECT_TRUE(server().uploads().isEmpty());
        // Only the newest clip remains; the one from the previous case has been deleted.
        EXPECT_EQ(keptClips(), QStringList{clips.last()});
        ASSERT_TRUE(click(QStringLiteral("okBtn")));
        // The camera runs again and the user can record another clip.
        ASSERT_TRUE(waitForWidget(QStringLiteral("startBtn")));
    }
    // Status 200 without a payload still hands an empty link on: the transfer fails at once.
    script(QStringLiteral("/link/liveness"), 200, R"({"status":200})");
    // Any alert text is accepted here, since the transfer fails on the empty link rather than on a
    // server message.
    ASSERT_TRUE(recordClip());
    EXPECT_NE(alertMessage(), QStringLiteral("<no alert>"));
    EXPECT_TRUE(server().uploads().isEmpty());
    ASSERT_TRUE(click(QStringLiteral("okBtn")));
    // And the next clip goes through; once sent, it is deleted too.
    ASSERT_TRUE(recordClip());
    EXPECT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("LivenessVC"); }, 20s));
    // Once sent, the last clip is deleted as well, so no remembered clip is left.
    EXPECT_TRUE(keptClips().isEmpty());
    EXPECT_TRUE(delegate->calls.isEmpty());
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit(300ms);
    // Closing the screen leaves no clip behind either.
    EXPECT_TRUE(keptClips().isEmpty());
}

TEST_F(Recorder, OfflineTheRetrySendsTheSameClipWithoutRecordingAgain)
{
    server().settings().config[QStringLiteral("recordingMode")] = QStringLiteral("video");
    showRecorder();
    // The connection is lost after the screen is shown but before recording, so the link request
    // is held back.
    NetworkReachabilityManager::simulateReachable(false);
    ASSERT_TRUE(record());
    ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn")));
    EXPECT_EQ(requestsTo(QStringLiteral("/link/liveness")), 0);
    const QUrl recorded = *recorder()->outputFileURL;
    // The size is noted so it can be compared with the uploaded bytes, showing the retry sends
    // this same clip.
    const qint64 size = QFileInfo(recorded.toLocalFile()).size();

    NetworkReachabilityManager::simulateReachable(true);
    ASSERT_TRUE(click(QStringLiteral("retryBtn")));
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("LivenessVC"); }, 20s));
    EXPECT_FALSE(QFile::exists(recorded.toLocalFile())); // sent, so deleted
    EXPECT_EQ(requestsTo(QStringLiteral("/link/liveness")), 1);
    ASSERT_EQ(server().uploads().size(), 1);
    // The uploaded byte count equals the recorded file's size.
    EXPECT_EQ(server().uploads().first().bytes, size);
}

TEST_F(Recorder, WithoutConfigurationItRecordsFiveSecondsOverTheWholeScreenAndUploads)
{
    // No signed-in session or server configuration is set up, so the screen falls back to its
    // defaults.
    AuthenticatorListener::sharedInstance().delegate = delegate;
    ASSERT_TRUE(present(RecorderRouter::createModule(), host.get()));
    ASSERT_TRUE(waitForWidget(QStringLiteral("startBtn")));
    RecorderVC *screen = recorder();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->livenessRecordingTime, 5.0);
    EXPECT_EQ(screen->startBtn->countSeconds, 5.0);
    EXPECT_EQ(screen->startBtn->title(), Recordering::start());
    EXPECT_EQ(screen->guideLbl->text(), Recordering::guidance());
    // By default the preview covers the whole screen.
    EXPECT_EQ(screen->previewView->geometry(), screen->view()->rect());
    EXPECT_EQ(screen->videoRecorder()->cameraQuality(), SessionPreset::medium);
    EXPECT_EQ(screen->videoRecorder()->cameraPosition(), CaptureDevicePosition::front);
    // The interactor is reached through the presenter held by the view; both casts must succeed.
    auto presenter = std::dynamic_pointer_cast<RecorderPresenter>(screen->viewToPresnter);
    ASSERT_TRUE(presenter);
    auto interactor = std::dynamic_pointer_cast<RecorderInteractor>(presenter->interactor());
    ASSERT_TRUE(interactor);
    EXPECT_EQ(interactor->recordingManager().recordingMode(), RecordingMode::video);
    // With no configuration the recording mode is video and no timeout config is set.
    EXPECT_FALSE(interactor->service().timeoutConfig());
}

TEST_F(Recorder, TheConfigurationSizesThePreviewAndChoosesTheCamera)
{
    // A 640×480 preview size sets the preview view to that size and chooses the VGA camera preset.
    server().settings().config[QStringLiteral("previewSize")] = QJsonObject{{"width", 640.0}, {"height", 480.0}};
    server().settings().config[QStringLiteral("httpTimeOutConfig")] =
        QJsonObject{{"normalTimeOut", QJsonObject{{"connect", 7.0}, {"read", 8.0}, {"write", 9.0}}}};
    showRecorder();
    ASSERT_TRUE(waitForWidget(QStringLiteral("startBtn")));
    RecorderVC *screen = recorder();
    EXPECT_EQ(screen->previewView->size(), QSize(640, 480));
    EXPECT_EQ(screen->videoRecorder()->cameraQuality(), SessionPreset::vga640x480);
    // The picture itself covers the screen inside the preview view.
    EXPECT_EQ(screen->videoRecorder()->previewLayer()->parentWidget(), screen->previewView.data());
    EXPECT_EQ(screen->videoRecorder()->previewLayer()->size(), screen->view()->size());
    auto presenter = std::dynamic_pointer_cast<RecorderPresenter>(screen->viewToPresnter);
    auto interactor = std::dynamic_pointer_cast<RecorderInteractor>(presenter->interactor());
    ASSERT_TRUE(interactor);
    ASSERT_TRUE(interactor->service().timeoutConfig());
    // Only the connect value is checked among the three timeouts.
    EXPECT_EQ(interactor->service().timeoutConfig()->connect, 7.0);
}

TEST(RecorderFileSize, TheConsoleLineCountsBytesInDecimalUnits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    // A missing file reads as zero bytes.
    EXPECT_EQ(RecorderVC::fileSizeText(QUrl::fromLocalFile(path)), QStringLiteral("0 bytes")); // no file
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1500, 'x'));
    file.close();
    // 1500 bytes in decimal units is 1500 / 1000 = 1.5 kB.
    EXPECT_EQ(RecorderVC::fileSizeText(QUrl::fromLocalFile(path)), QStringLiteral("1.5 kB"));
}

} // namespace
} // namespace kelvo::test
