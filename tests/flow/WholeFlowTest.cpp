// SPDX-License-Identifier: Apache-2.0
#include "capture/face/FaceGuidance.h"
#include "core/Settings.h"
#include "FlowTestSupport.h"

#include "api/network/NetworkReachabilityManager.h"
#include "flow/liveness/LivenessInteractor.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/DialogView.h"
#include "ui/controls/Labels.h"

#include <kelvo/Verification.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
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
    const QList<Step> expected{Step::Registration, Step::Signature,     Step::Photo,
                               Step::Signature,    Step::Guide,         Step::Recording,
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

// What a host learns of a run as events: one row per way a run goes, each with the events it
// gives in order (steps, verdicts, alerts by key, transfers, outcome). Every run's events share
// one run id of their own, which never reaches the server, and start with Started and end with
// the outcome.
TEST_F(WholeFlow, EachKindOfRunGivesItsEvents)
{
    using Kind = Event::Kind;
    const auto stepName = [](Step step) {
        return QString::fromLatin1(QMetaEnum::fromType<Step>().valueToKey(int(step)));
    };
    // An event as the rows write it: its kind and the fields that tell one run from another.
    const auto describe = [&](const Event &event) {
        QString text = event.kindName();
        switch (event.kind()) {
        case Kind::Started:
        case Kind::StepEntered:
        case Kind::TransferEnded:
            return text + QLatin1Char(' ') + stepName(event.step());
        case Kind::AlertShown:
            return text + QLatin1Char(' ') + event.alertKey();
        case Kind::LivenessPassed:
            return text + QLatin1Char(' ') + QString::number(event.attempt());
        case Kind::LivenessRefused:
            return text
                   + QStringLiteral(" %1 %2 %3")
                         .arg(event.attempt())
                         .arg(event.refusalCode())
                         .arg(codeName(event.errorCode()));
        case Kind::Failed:
            return text + QLatin1Char(' ') + codeName(event.errorCode());
        default:
            return text;
        }
    };
    const int attempts = LivenessInteractor::maximumAttempts;
    // A clip the server refuses, and the refusal's dialog answered: back on the recorder.
    const auto refusedClip = [&] {
        ASSERT_TRUE(record());
        ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
        ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); }));
    };
    const auto passedClipToSuccess = [&] {
        ASSERT_TRUE(record());
        ASSERT_TRUE(tapDialogOn(QStringLiteral("LivenessVC")));
        ASSERT_TRUE(tapDialogOn(QStringLiteral("IdentifyVC")));
    };
    // Up to the recorder. A screen that films chooses its camera while it is made, before it shows.
    const QStringList toTheGuide{"Started Registration", "StepEntered Signature", "CameraChosen",
                                 "StepEntered Photo",    "StepEntered Signature", "TransferEnded Signature",
                                 "StepEntered Guide"};
    const QStringList toTheRecorder =
        toTheGuide + QStringList{"CameraChosen", "StepEntered Recording", "ReadyToRecord"};
    const QStringList sentAndChecked{"StepEntered Sending", "TransferEnded Sending", "StepEntered LivenessCheck"};
    // A refusal's dialog shows the server's words (no key): its button's key names it.
    const QStringList refusal = {"LivenessRefused %1 400 LivenessRefused", "AlertShown RETRY_AGAIN",
                                 "StepEntered Recording", "ReadyToRecord"};
    const QStringList success{"LivenessPassed %1", "AlertShown VIDEO_WAS_CONFIRMED", "StepEntered Identification",
                              "AlertShown SUCCESSFUL_AUTHENTICATION", "Succeeded"};
    const auto numbered = [](QStringList lines, int attempt) {
        for (QString &line : lines)
            line = line.contains(QLatin1String("%1")) ? line.arg(attempt) : line;
        return lines;
    };

    struct Row {
        const char *name;
        bool throughVerification; // else the delegate entry
        std::function<void()> setUp;
        std::function<void()> run;
        QStringList expected;
    };
    QStringList refusedThenPassed =
        toTheRecorder + sentAndChecked + numbered(refusal, 1) + sentAndChecked + numbered(success, 2);
    QStringList givenUp = toTheRecorder;
    for (int attempt = 1; attempt < attempts; ++attempt)
        givenUp += sentAndChecked + numbered(refusal, attempt);
    givenUp += sentAndChecked
               + QStringList{QStringLiteral("LivenessRefused %1 400 LivenessRefused").arg(attempts),
                             QStringLiteral("Failed LivenessRefused")};
    const Row rows[] = {
        {"success", true, [] {},
         [&] {
             ASSERT_TRUE(reachRecorder());
             passedClipToSuccess();
         },
         toTheRecorder + sentAndChecked + numbered(success, 1)},
        {"a refused clip, then one that passes", false, [&] { server().settings().scenarios.livenessFailures = 1; },
         [&] {
             ASSERT_TRUE(reachRecorder());
             refusedClip();
             passedClipToSuccess();
         },
         refusedThenPassed},
        {"every clip refused: the run gives up", true,
         [&] { server().settings().scenarios.livenessFailures = attempts; },
         [&] {
             ASSERT_TRUE(reachRecorder());
             for (int attempt = 1; attempt < attempts; ++attempt)
                 refusedClip();
             ASSERT_TRUE(record());
         },
         givenUp},
        {"the person leaves the guide", true, [] {},
         [&] {
             ASSERT_TRUE(reachGuide());
             ASSERT_TRUE(click(QStringLiteral("closeBtn")));
         },
         toTheGuide + QStringList{"Cancelled"}},
        {"offline: the network alert's retry",
         false,
         [] { NetworkReachabilityManager::simulateReachable(false); },
         [&] { ASSERT_TRUE(click(QStringLiteral("retryBtn"), 15s)); },
         {"Started Registration", "AlertShown NETWORK_CONNECTION_ERROR", "Failed NoNetwork"}},
    };

    QList<QUuid> runIds;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LivenessInteractor::retryAttempt = 0;
        server().settings().scenarios.livenessFailures = 0;
        NetworkReachabilityManager::simulateReachable(std::nullopt);
        server().clearLogs();
        delegate->calls.clear();
        delegate->events.clear();
        QList<Event> events;
        QList<Step> steps;
        if (row.throughVerification) {
            verification = std::make_unique<Verification>(Options(server().baseUrl(), validUser()));
            QObject::connect(verification.get(), &Verification::event,
                             [&](const Event &event) { events.append(event); });
            QObject::connect(verification.get(), &Verification::stepChanged, [&](Step step) { steps.append(step); });
        } else {
            verification.reset();
        }
        row.setUp();
        if (!row.throughVerification && QByteArray(row.name).startsWith("offline"))
            start(); // the network alert comes instead of the signature screen
        row.run();
        if (row.throughVerification) {
            ASSERT_TRUE(waitUntil([&] { return !verification->isRunning(); }, 30s));
            spin(1500ms);
        } else {
            waitForExit();
            events = delegate->events;
        }

        QStringList seen;
        for (const Event &event : events)
            seen.append(describe(event));
        EXPECT_EQ(seen, row.expected) << seen.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(events.isEmpty());

        const QUuid runId = events.first().runId();
        EXPECT_FALSE(runId.isNull());
        EXPECT_FALSE(runIds.contains(runId)) << "a run id used twice";
        runIds.append(runId);
        qint64 last = 0;
        for (const Event &event : events) {
            SCOPED_TRACE(describe(event).toStdString());
            EXPECT_EQ(event.runId(), runId);
            EXPECT_GE(event.elapsedMs(), last);
            last = event.elapsedMs();
            switch (event.kind()) {
            case Kind::CameraChosen:
                EXPECT_FALSE(event.cameraId().isEmpty());
                EXPECT_FALSE(event.cameraName().isEmpty());
                break;
            case Kind::ReadyToRecord:
                EXPECT_GE(event.secondsToReady(), 0.0);
                EXPECT_LT(event.secondsToReady(), 30.0);
                EXPECT_TRUE(event.hintKey().startsWith(QLatin1String("FACE_GUIDE_"))) << event.hintKey().toStdString();
                break;
            case Kind::TransferEnded:
                EXPECT_GT(event.bytesSent(), 1000);
                break;
            default:
                break;
            }
        }
        // The run id stays on this device.
        for (const devserver::RequestRecord &request : server().requests()) {
            QByteArray all = request.query + request.body + request.path.toUtf8();
            for (const auto &header : request.headers)
                all += header.first + header.second;
            EXPECT_FALSE(all.contains(runId.toByteArray(QUuid::WithoutBraces))) << request.path.toStdString();
        }
        // The Verification's steps are the events' steps.
        if (row.throughVerification) {
            QList<Step> eventSteps;
            for (const Event &event : events) {
                if (event.kind() == Kind::Started || event.kind() == Kind::StepEntered)
                    eventSteps.append(event.step());
            }
            EXPECT_EQ(steps, eventSteps);
        }
    }
}

} // namespace
} // namespace kelvo::test
