// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"
#include "flow/identify/IdentifyRouter.h"
#include "flow/identify/IdentifyVC.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/liveness/LivenessRouter.h"
#include "flow/liveness/LivenessVC.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/controls/Labels.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/presentation/ViewExtensions.h"

#include <QTest>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

// The liveness and identify screens on their own, over a signed-in session of the server (as
// the recorder leaves it once the clip has been sent).
class Verdicts : public FlowTest {
protected:
    // Each case starts with the retry counter at zero and a newly registered user whose tokens
    // form the session. The listener's delegate is set last, so the fixture's delegate records
    // every exit of the run.
    void SetUp() override
    {
        FlowTest::SetUp();
        // The counter is static, so without this reset a previous case's failures would carry into
        // this one and could reach the run's limit early.
        LivenessInteractor::retryAttempt = 0;
        const devserver::Tokens tokens = server().registerUser();
        m_oauth.accessToken = tokens.accessToken;
        m_oauth.refreshToken = tokens.refreshToken;
        m_oauth.tokenType = QStringLiteral("bearer");
        resumeRun();
        AuthenticatorListener::sharedInstance().delegate = delegate;
    }

    // The signed-in session as the recorder leaves it. A case that ended its run (the SDK then
    // forgets the server, its tokens and its configuration) gets it back before its next screen.
    void resumeRun()
    {
        // An empty server path is the sign that a run ended and cleared the session. Otherwise the
        // session still stands and is left untouched, so calling this before every screen does
        // nothing extra.
        if (!AppConfig::sharedInstance().serverPath().isEmpty())
            return;
        // The tokens saved in SetUp come back first, then the server path and the configuration,
        // which is decoded from the server's current settings so that config a case set before its
        // screen is applied.
        AuthInterceptor::sharedInstance().setOauthInformation(m_oauth);
        AppConfig::sharedInstance().setServerPath(server().baseUrl());
        AppConfig::sharedInstance().setConfig(Config::decode(server().settings().config));
    }
    OauthInformation m_oauth;

    // Queues a reply that the server gives to the next `count` requests for `path`. Status 0 drops
    // the connection instead of answering, so script("/livenessCheck", 0, {}) cuts the next check.
    void script(const QString &path, int status, const QByteArray &body, int count = 1)
    {
        devserver::ScriptedReply reply;
        reply.path = path;
        reply.status = status;
        reply.body = body;
        reply.remaining = count;
        reply.dropConnection = status == 0;
        server().settings().scenarios.scripted.append(reply);
    }
    int requestsTo(const QString &path) { return int(server().requestsTo(path).size()); }

    // A liveness screen over the host, as the recorder presents it; `failures` counts the calls
    // of its failure callback.
    LivenessVC *showLiveness(int *failures)
    {
        resumeRun();
        LivenessVC *screen = LivenessRouter::createModule();
        // The callback keeps the caller's pointer, so the counted int must outlive the screen.
        screen->failerCallback = [failures] { ++*failures; };
        EXPECT_TRUE(present(screen, host.get()));
        return screen;
    }
    void showIdentify()
    {
        resumeRun();
        EXPECT_TRUE(present(IdentifyRouter::createModule(), host.get()));
    }

    // The title of the dialog on the screen on top, once its button can be touched (while a
    // screen slides in, the one below may still show its own).
    QString dialogText()
    {
        DialogView *found = nullptr;
        // Polls for up to 15 s. A dialog counts only when it lies under the top screen's widget
        // and the found dialogBtn descends from it, so a dialog on a screen that is sliding away
        // is never returned.
        waitUntil(
            [&] {
                const auto views = host->findChildren<QWidget *>(topScreenType());
                auto *dialog = views.isEmpty() ? nullptr : views.first()->findChild<DialogView *>();
                // The short wait keeps each poll quick, so the outer 15 s bound is what limits the
                // search.
                QWidget *button = dialog ? waitForWidget(QStringLiteral("dialogBtn"), 100ms) : nullptr;
                found = button && dialog->isAncestorOf(button) ? dialog : nullptr;
                return found != nullptr;
            },
            15s);
        // Tests compare against this fixed text when they only need to know that some dialog
        // appeared.
        return found ? found->titleLbl()->text() : QStringLiteral("<no dialog>");
    }
    // The waiting panel of the screen on top, when it is visible.
    bool waitingPanelShown()
    {
        // Every panel under the host is checked, but only one carrying that tag that is visible
        // and not in its hiding animation counts.
        for (auto *panel : host->findChildren<MeidaUploading *>()) {
            if (tag(panel) == 2000 && panel->isVisible() && !isHiding(panel))
                return true;
        }
        return false;
    }
    // Two taps in a row, as an impatient user gives them.
    void doubleTap(const QString &name)
    {
        QWidget *button = waitForWidget(name);
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(Verdicts, APassedClipLeadsToIdentifyWhoseSuccessEndsTheRunOnce)
{
    // The 600 ms delay keeps the check pending long enough to see the waiting panel before the
    // verdict replaces it.
    server().settings().scenarios.delaysMs[QStringLiteral("/livenessCheck")] = 600;
    script(QStringLiteral("/livenessCheck"), 200, R"({"status":200})");
    script(QStringLiteral("/identify"), 200, R"({"status":200,"message":"identified"})");
    int failures = 0;
    showLiveness(&failures);
    ASSERT_TRUE(waitUntil([&] { return waitingPanelShown(); }));
    EXPECT_EQ(dialogText(), Liveness::confirmedMessage());
    EXPECT_FALSE(waitingPanelShown());
    // Nothing reaches the delegate while the liveness dialog is up; only the identify screen's
    // button ends the run.
    EXPECT_TRUE(delegate->calls.isEmpty());

    // Two taps must still lead to a single identify screen, and from there to a single identify
    // request.
    doubleTap(QStringLiteral("dialogBtn"));
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("IdentifyVC"); }));
    EXPECT_EQ(dialogText(), Identify::confirmedMessage());
    EXPECT_TRUE(delegate->calls.isEmpty()) << "nothing is reported before the button";
    doubleTap(QStringLiteral("dialogBtn"));
    waitForExit();
    expectOneExit(QStringLiteral("succeed"));
    // Despite the second double tap, exactly one request and one succeed exit are seen.
    EXPECT_EQ(requestsTo(QStringLiteral("/identify")), 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(Verdicts, AFailedCheckShowsWhyAndGivesTheRecorderBackOnce)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QString shown; // empty: any text but the unknown-error one (the transport's own words)
    };
    const QList<Case> cases = {
        {"refused with a message", 400, R"({"status":400,"message":"No face in frame 12."})",
         QStringLiteral("No face in frame 12.")},
        {"neither status nor message", 200, R"({})", CommonStrings::unknownError()},
        {"not a reply record", 500, "<html>busy</html>", CommonStrings::unknownError()},
        {"connection cut", 0, {}, QString()},
    };
    int failures = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each case so every failure is the first of its run, which hands the recorder
        // back instead of ending the run.
        LivenessInteractor::retryAttempt = 0;
        failures = 0;
        script(QStringLiteral("/livenessCheck"), c.status, c.body);
        QPointer<LivenessVC> screen = showLiveness(&failures);
        const QString shown = dialogText();
        if (c.shown.isEmpty()) {
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_NE(shown, CommonStrings::unknownError());
        } else {
            EXPECT_EQ(shown, c.shown);
        }
        doubleTap(QStringLiteral("dialogBtn"));
        // The QPointer turns null once the screen is destroyed. Waiting for both that and the
        // callback ties the count to this screen.
        ASSERT_TRUE(waitUntil([&] { return screen.isNull() && failures > 0; }));
        // The extra spin gives a late second callback from the double tap time to arrive before
        // the count is checked.
        spin(300ms);
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(screensShowing());
        EXPECT_TRUE(delegate->calls.isEmpty());
    }
}

TEST_F(Verdicts, TheFourthFailureOfTheRunEndsTheRunWithTheNetworkText)
{
    // The server fails four checks in a row. The static counter is reset only in SetUp, so it
    // counts across the three screens below.
    server().settings().scenarios.livenessFailures = 4;
    int failures = 0;
    // Three attempts, each on a new screen (the counter belongs to the run, not a screen).
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        QPointer<LivenessVC> screen = showLiveness(&failures);
        EXPECT_NE(dialogText(), QStringLiteral("<no dialog>"));
        ASSERT_TRUE(click(QStringLiteral("dialogBtn")));
        // The screen must close and the failure count must match this attempt before the next
        // screen comes.
        ASSERT_TRUE(waitUntil([&] { return screen.isNull() && failures == attempt; }));
    }
    EXPECT_TRUE(delegate->calls.isEmpty());

    // No tap is needed on the fourth screen: the run ends by itself, and the failure callback is
    // not called again, so the count stays at 3.
    showLiveness(&failures);
    waitForExit();
    expectOneExit(QStringLiteral("fail"), CommonStrings::networkConnectionError());
    EXPECT_EQ(failures, 3);
}

TEST_F(Verdicts, OfflineNothingIsAskedUntilTheRetry)
{
    // Only liveness gets a scripted pass. The identify case gets the server's own answer.
    script(QStringLiteral("/livenessCheck"), 200, R"({"status":200})");
    for (const bool liveness : {true, false}) {
        SCOPED_TRACE(liveness ? "liveness" : "identify");
        // The connection is marked unreachable before the screen appears, so the screen offers a
        // retry button instead of sending.
        NetworkReachabilityManager::simulateReachable(false);
        int failures = 0;
        if (liveness)
            showLiveness(&failures);
        else
            showIdentify();
        ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn")));
        const QString path = liveness ? QStringLiteral("/livenessCheck") : QStringLiteral("/identify");
        EXPECT_EQ(requestsTo(path), 0);
        EXPECT_FALSE(waitingPanelShown());

        // Once reachable again, the retry sends exactly one request, and its verdict shows as a
        // dialog.
        NetworkReachabilityManager::simulateReachable(true);
        ASSERT_TRUE(click(QStringLiteral("retryBtn")));
        EXPECT_NE(dialogText(), QStringLiteral("<no dialog>"));
        EXPECT_EQ(requestsTo(path), 1);
        ASSERT_TRUE(click(QStringLiteral("closeBtn")));
        waitForExit(300ms);
        // Cleared so that the next iteration's checks start with no recorded exits.
        delegate->calls.clear();
    }
}

TEST_F(Verdicts, AnIdentifyRefusalEndsTheRunWithWhatTheDialogShowed)
{
    struct Case {
        const char *name;
        std::optional<int> status; // none: the server's own answer
        QByteArray body;
        QString shown;
    };
    const QList<Case> cases = {
        // The session's clip was never confirmed: the server's own refusal, with its text.
        {"server refusal", std::nullopt, {}, QStringLiteral("Liveness has not been confirmed for this session.")},
        {"status 500 without a message", 500, R"({"status":500})", CommonStrings::unknownError()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        // Without a scripted status the server answers by itself and refuses, because no clip was
        // confirmed in this session.
        if (c.status)
            script(QStringLiteral("/identify"), *c.status, c.body);
        showIdentify();
        EXPECT_EQ(dialogText(), c.shown);
        EXPECT_TRUE(delegate->calls.isEmpty());
        doubleTap(QStringLiteral("dialogBtn"));
        waitForExit();
        // The fail exit carries the same text that the dialog showed.
        expectOneExit(QStringLiteral("fail"), c.shown);
    }
}

TEST_F(Verdicts, TheCloseButtonEndsTheRunAsACancelWhateverTheScreenShows)
{
    struct Case {
        const char *name;
        bool liveness;
        bool withDialog;
    };
    const QList<Case> cases = {
        {"liveness while checking", true, false},
        {"liveness with its dialog", true, true},
        {"identify while identifying", false, false},
        {"identify with its dialog", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        const QString path = c.liveness ? QStringLiteral("/livenessCheck") : QStringLiteral("/identify");
        // With no delay the dialog comes at once. The 5000 ms delay keeps the request pending, so
        // the close button is tapped while the waiting panel shows.
        server().settings().scenarios.delaysMs[path] = c.withDialog ? 0 : 5000;
        int failures = 0;
        if (c.liveness)
            showLiveness(&failures);
        else
            showIdentify();
        if (c.withDialog)
            ASSERT_TRUE(waitForWidget(QStringLiteral("dialogBtn")));
        else
            ASSERT_TRUE(waitUntil([&] { return waitingPanelShown(); }));
        doubleTap(QStringLiteral("closeBtn")); // one tap, one report
        waitForExit();
        expectOneExit(QStringLiteral("cancel"));
        // A cancel never counts as a liveness failure.
        EXPECT_EQ(failures, 0);
    }
}

} // namespace
} // namespace kelvo::test
