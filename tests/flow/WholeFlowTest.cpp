// SPDX-License-Identifier: Apache-2.0
#include "capture/FaceGuidance.h"
#include "core/Settings.h"
#include "FlowTestSupport.h"

#include "flow/liveness/LivenessInteractor.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/DialogView.h"
#include "ui/controls/Labels.h"

#include <kelvo/Verification.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

// Whole runs as a user makes them: from the registration screen to the host's delegate, every
// button pressed by a scripted user, against the development server and the virtual camera.
class WholeFlow : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        useCamera("virtual");
        LivenessInteractor::retryAttempt = 0;
        // Short clips keep the runs quick; the clip's own length is checked with the recorder.
        server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.0;
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        qunsetenv("KELVO_CAMERA");
    }
    static void useCamera(const char *choice) { qputenv("KELVO_CAMERA", choice); }
    std::unique_ptr<Verification> verification;

    // Registration and the signature photo; true once the guide is up. A run of `verification`
    // when there is one, else one of the delegate entry.
    bool reachGuide()
    {
        if (verification)
            verification->start(host.get());
        else
            start();
        if (!waitForWidget(QStringLiteral("confirmBtn"), 15s) || !click(QStringLiteral("confirmBtn")))
            return false;
        const bool photographed = waitUntil(
            [&] {
                if (topScreenType() != QLatin1String("ImagePickerController"))
                    return topScreenType() == QLatin1String("RecorderGuideVC");
                if (QWidget *shutter = waitForWidget(QStringLiteral("shutterBtn"), 200ms))
                    QTest::mouseClick(shutter, Qt::LeftButton);
                return false;
            },
            20s);
        return photographed && waitForWidget(QStringLiteral("confirmBtn"));
    }
    // The guide's continue button; true once the recorder's start button can be pressed.
    bool continueToRecorder()
    {
        if (!click(QStringLiteral("confirmBtn")))
            return false;
        return waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); })
               && waitForWidget(QStringLiteral("startBtn")) != nullptr;
    }
    bool reachRecorder() { return reachGuide() && continueToRecorder(); }
    // Records one clip (the camera's picture is up once the button can be pressed); the clip is
    // sent on by itself.
    bool record()
    {
        spin(300ms); // the first pictures reach the preview
        return click(QStringLiteral("startBtn"));
    }
    // The button of the dialog on the given screen once it can be pressed (while a screen slides
    // in, the one below may still show a dialog of its own); nullptr when none comes.
    QWidget *dialogButtonOn(const QString &screenType)
    {
        QWidget *found = nullptr;
        waitUntil(
            [&] {
                const auto views = host->findChildren<QWidget *>(screenType);
                auto *dialog = views.isEmpty() ? nullptr : views.first()->findChild<DialogView *>();
                const bool onTop = dialog && topScreenType() == screenType;
                QWidget *button = onTop ? waitForWidget(QStringLiteral("dialogBtn"), 100ms) : nullptr;
                found = button && dialog->isAncestorOf(button) ? button : nullptr;
                return found != nullptr;
            },
            30s);
        return found;
    }
    // That dialog's title.
    QString dialogOn(const QString &screenType)
    {
        QWidget *button = dialogButtonOn(screenType);
        return button ? qobject_cast<DialogView *>(button->parentWidget())->titleLbl()->text()
                      : QStringLiteral("<no dialog>");
    }
    bool tapDialogOn(const QString &screenType)
    {
        QWidget *button = dialogButtonOn(screenType);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        return button != nullptr;
    }
};

TEST_F(WholeFlow, EachRecordingModeEndsWithOneSuccess)
{
    for (const char *mode : {"full", "compact", "video"}) {
        SCOPED_TRACE(mode);
        delegate->calls.clear();
        server().settings().config[QStringLiteral("recordingMode")] = QString::fromLatin1(mode);
        ASSERT_TRUE(reachRecorder());
        ASSERT_TRUE(record());
        EXPECT_EQ(dialogOn(QStringLiteral("LivenessVC")), Liveness::confirmedMessage());
        ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
        EXPECT_EQ(dialogOn(QStringLiteral("IdentifyVC")), Identify::confirmedMessage());
        EXPECT_TRUE(delegate->calls.isEmpty());
        ASSERT_TRUE(tapDialogOn(QStringLiteral("IdentifyVC")));
        waitForExit();
        expectOneExit(QStringLiteral("succeed"));
        const auto checks = server().requestsTo(QStringLiteral("/livenessCheck"));
        ASSERT_EQ(checks.size(), 1);
        EXPECT_EQ(checks.first().status, 200);
        server().clearLogs();
    }
}

// A run of the Qt-shaped entry: each screen the person is on, once and in order, with the time
// since the start, and the success as a signal.
TEST_F(WholeFlow, AVerificationReportsEachStepInOrder)
{
    verification = std::make_unique<Verification>(Options(server().baseUrl(), validUser()));
    QList<Step> steps;
    QList<qint64> times;
    int succeeded = 0;
    QObject::connect(verification.get(), &Verification::stepChanged, [&](Step step, qint64 elapsed) {
        steps.append(step);
        times.append(elapsed);
    });
    QObject::connect(verification.get(), &Verification::succeeded, [&] { ++succeeded; });
    ASSERT_TRUE(reachRecorder());
    ASSERT_TRUE(record());
    ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
    ASSERT_TRUE(tapDialogOn(QStringLiteral("IdentifyVC")));
    ASSERT_TRUE(waitUntil([&] { return succeeded == 1; }));
    spin(500ms);
    EXPECT_EQ(succeeded, 1);
    EXPECT_FALSE(verification->isRunning());
    // The picker closes over the signature screen, which sends the photo before the guide comes.
    const QList<Step> expected{Step::Registration, Step::Signature, Step::Photo,
                               Step::Signature,    Step::Guide,     Step::Recording,
                               Step::Sending,      Step::LivenessCheck, Step::Identification};
    QStringList seen;
    for (Step step : steps)
        seen.append(QString::number(int(step)));
    EXPECT_EQ(steps, expected) << seen.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(WholeFlow, AFailedCheckGoesBackToTheRecorderAndANewClipPasses)
{
    server().settings().scenarios.livenessFailures = 1;
    ASSERT_TRUE(reachRecorder());
    ASSERT_TRUE(record());
    const QString refusal = dialogOn(QStringLiteral("LivenessVC"));
    EXPECT_FALSE(refusal.startsWith(QLatin1Char('<')));
    EXPECT_NE(refusal, Liveness::confirmedMessage());
    ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); }));

    ASSERT_TRUE(record()); // the start button is back
    EXPECT_EQ(dialogOn(QStringLiteral("LivenessVC")), Liveness::confirmedMessage());
    ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
    EXPECT_EQ(dialogOn(QStringLiteral("IdentifyVC")), Identify::confirmedMessage());
    ASSERT_TRUE(tapDialogOn(QStringLiteral("IdentifyVC")));
    waitForExit();
    expectOneExit(QStringLiteral("succeed"));
    EXPECT_EQ(server().requestsTo(QStringLiteral("/link/liveness")).size(), 2);
}

// A camera that films no face: every clip is refused, and the fourth refusal of the process ends
// the run, reported with the network-connection text.
TEST_F(WholeFlow, FourRefusedClipsEndTheRunWithAFailure)
{
    useCamera("virtual:empty");
    // The capture guidance would never let an empty room start: it only shows its hints here.
    Settings::setValue(QString::fromLatin1(FaceGuidanceSettings::modeKey), QStringLiteral("hints"));
    server().settings().config[QStringLiteral("recordingMode")] = QStringLiteral("video");
    ASSERT_TRUE(reachRecorder());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(record());
        const QString refusal = dialogOn(QStringLiteral("LivenessVC"));
        EXPECT_FALSE(refusal.startsWith(QLatin1Char('<'))) << refusal.toStdString();
        ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
        ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); }));
    }
    EXPECT_TRUE(delegate->calls.isEmpty());
    ASSERT_TRUE(record());
    waitForExit();
    expectOneExit(QStringLiteral("fail"), CommonStrings::networkConnectionError());
}

TEST_F(WholeFlow, AnIdentifyRefusalEndsWithTheServersText)
{
    const QString refusal = QStringLiteral("The person could not be identified.");
    devserver::ScriptedReply reply;
    reply.path = QStringLiteral("/identify");
    reply.status = 403;
    reply.body = QJsonDocument(QJsonObject{{"status", 403}, {"message", refusal}}).toJson();
    server().settings().scenarios.scripted.append(reply);
    ASSERT_TRUE(reachRecorder());
    ASSERT_TRUE(record());
    EXPECT_EQ(dialogOn(QStringLiteral("LivenessVC")), Liveness::confirmedMessage());
    ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
    EXPECT_EQ(dialogOn(QStringLiteral("IdentifyVC")), refusal);
    ASSERT_TRUE(tapDialogOn(QStringLiteral("IdentifyVC")));
    waitForExit();
    expectOneExit(QStringLiteral("fail"), refusal);
}

TEST_F(WholeFlow, TheCloseButtonOfEachScreenEndsWithOneCancel)
{
    // Slow verdicts keep the liveness and identify screens waiting while the user leaves; the
    // answers that come after the run has ended find nothing to do.
    server().settings().scenarios.delaysMs[QStringLiteral("/livenessCheck")] = 3000;
    server().settings().scenarios.delaysMs[QStringLiteral("/identify")] = 3000;
    for (const QString screen : {"RecorderGuideVC", "RecorderVC", "LivenessVC", "IdentifyVC"}) {
        SCOPED_TRACE(screen.toStdString());
        delegate->calls.clear();
        ASSERT_TRUE(reachGuide());
        if (screen != QLatin1String("RecorderGuideVC")) {
            ASSERT_TRUE(continueToRecorder());
        }
        if (screen == QLatin1String("LivenessVC") || screen == QLatin1String("IdentifyVC")) {
            ASSERT_TRUE(record());
        }
        if (screen == QLatin1String("IdentifyVC")) {
            EXPECT_EQ(dialogOn(QStringLiteral("LivenessVC")), Liveness::confirmedMessage());
            ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
        }
        ASSERT_TRUE(waitUntil([&] { return topScreenType() == screen; }, 20s));
        ASSERT_TRUE(click(QStringLiteral("closeBtn")));
        waitForExit();
        expectOneExit(QStringLiteral("cancel"));
    }
}

} // namespace
} // namespace kelvo::test
