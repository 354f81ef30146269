// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"
#include "api/services/UserService.h"
#include "flow/register/AuthenticatorInteractor.h"
#include "flow/register/AuthenticatorVC.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "ui/presentation/ViewExtensions.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

// The 2.0-second reactions run on a precise timer: never early.
constexpr qint64 minimumDelayMs = 2000;

// Tests the registration screen against the scripted dev server, through the FlowTest host and a
// delegate that records the calls the host hears. The Registration fixture queues or delays /users
// answers and finds the AuthenticatorVC and its loading card. The exit and failure tables each
// drive one test per row: arrange the server, start, press buttons, then check that exactly one
// delegate call, or none, follows the closing screens. The remaining tests cover the two-second
// minimum before a result shows, digit conversion, what success stores, late answers after a
// cancel, the timeouts given to the service, layout direction and delegate lifetime.
class Registration : public FlowTest {
public:
    using FlowTest::server;
    using FlowTest::validUser;
    // Queues one scripted answer for /users. It is public so table rows can call it through a
    // Registration reference.
    void script(int status, const QByteArray &body)
    {
        devserver::ScriptedReply reply;
        reply.path = QStringLiteral("/users");
        reply.status = status;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }
    // Holds /users answers back by the given milliseconds, keeping the screen in its waiting state
    // that long.
    void delayRegistration(int milliseconds)
    {
        server().settings().scenarios.delaysMs[QStringLiteral("/users")] = milliseconds;
    }

protected:
    // Returns the controller owning the first AuthenticatorVC view under the host, or nullptr when
    // none is there.
    AuthenticatorVC *registrationScreen()
    {
        const auto screens = host->findChildren<QWidget *>(QStringLiteral("AuthenticatorVC"));
        return screens.isEmpty() ? nullptr : qobject_cast<AuthenticatorVC *>(ViewController::owning(screens.first()));
    }
    // The card is on screen, or on its way there.
    bool cardShown()
    {
        AuthenticatorVC *screen = registrationScreen();
        // isHiding rules out a card that is still visible but already animating away, so a card on
        // its way out counts as gone.
        return screen && screen->loadingVw && !screen->loadingVw->isHidden() && !isHiding(screen->loadingVw.data());
    }
};

// Every way the registration screen hands control back: the screens go first, then exactly one
// call (or none), and nothing after it.
struct ExitRow {
    // Also serves as the test name, through PrintTo and the instantiation's name generator.
    const char *name;
    // Run before start() when set; an empty function leaves the server as it is.
    std::function<void(Registration &)> arrange;
    UserInfo user;
    const char *reach; // a widget to wait for before pressing (nullptr: none)
    // Clicked in order, each given up to 15 s to appear.
    QStringList presses;
    QString operation; // "" when the host hears nothing
    // Called only when an operation is expected, at check time rather than when the table is
    // built.
    std::function<QString()> errorText;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const ExitRow &row, std::ostream *os)
{
    *os << row.name;
}

class RegistrationExit : public Registration, public ::testing::WithParamInterface<ExitRow> {};

// Used both in the scripted answer and as the expected text, so the two stay the same.
const QString refusedSerialText = QStringLiteral("The card serial does not match the national code.");

// Delays of 4000 and 1500 ms keep the request running while cancel or close is pressed. Rows
// without an arrange rely on the user's data alone, such as code 12345 with serial 1, which leads
// to an AlertVC.
const ExitRow exitRows[] = {
    {"CloseButtonWhileRegistering",
     [](Registration &t) { t.delayRegistration(4000); },
     Registration::validUser(),
     nullptr,
     {"closeBtn"},
     "cancel",
     [] { return QString(); }},
    {"CancelButtonWhileRegistering",
     [](Registration &t) { t.delayRegistration(1500); },
     Registration::validUser(),
     nullptr,
     {"cencelBtn"},
     "cancel",
     [] { return QString(); }},
    {"ReturnOnTheInvalidCodeAlert",
     {},
     UserInfo{"0012345678", "1A23B456"},
     nullptr,
     {"returnBtn"},
     "fail",
     [] { return Register::invalidNationalCode(); }},
    {"ReturnOnTheEmptySerialAlert",
     {},
     UserInfo{"0012345679", ""},
     nullptr,
     {"returnBtn"},
     "fail",
     [] { return Register::invalidSerialCode(); }},
    {"CloseButtonOnTheAlert", {}, UserInfo{"12345", "1"}, "AlertVC", {"closeBtn"}, "cancel", [] { return QString(); }},
    {"ReturnOnTheErrorAlertOfAReplyWithoutPayload",
     [](Registration &t) {
         // Built through QJsonObject so the message is quoted and escaped as JSON.
         t.script(409, QJsonDocument(QJsonObject{{"status", 409}, {"message", refusedSerialText}}).toJson());
     },
     Registration::validUser(),
     nullptr,
     {"returnBtn"},
     "fail",
     [] { return refusedSerialText; }},
    {"ReturnOnTheErrorAlertOfAReplyWithoutStatus",
     [](Registration &t) { t.script(200, R"({"message": "registered"})"); },
     Registration::validUser(),
     nullptr,
     {"returnBtn"},
     "fail",
     [] { return CommonStrings::communicationError(); }},
    {"ReturnOnTheOutOfServiceScreen",
     [](Registration &t) { t.server().settings().scenarios.outOfService = true; },
     Registration::validUser(),
     nullptr,
     {"returnBtn"},
     "fail",
     [] { return devserver::Scenarios().outOfServiceMessage; }},
    {"CancelButtonDuringTheOfflineWait",
     [](Registration &) { NetworkReachabilityManager::simulateReachable(false); },
     Registration::validUser(),
     "cencelBtn",
     {"cencelBtn"},
     "cancel",
     [] { return QString(); }},
    {"RetryOnTheNetworkAlert",
     [](Registration &) { NetworkReachabilityManager::simulateReachable(false); },
     Registration::validUser(),
     nullptr,
     {"retryBtn"},
     "fail",
     [] { return CommonStrings::networkConnectionError(); }},
    {"CloseButtonOnTheSignatureScreen",
     {},
     Registration::validUser(),
     "confirmBtn",
     {"closeBtn"},
     "cancel",
     [] { return QString(); }},
};

TEST_P(RegistrationExit, ClosesTheScreensThenCallsTheHostOnce)
{
    const ExitRow &test = GetParam();
    if (test.arrange)
        test.arrange(*this);
    start(test.user);
    // Some exits need a screen that appears only later, so the row's widget is awaited before
    // pressing.
    if (test.reach) {
        ASSERT_TRUE(waitForWidget(QString::fromLatin1(test.reach), 15s));
    }
    for (const QString &name : test.presses)
        ASSERT_TRUE(click(name, 15s)) << name.toStdString();
    if (test.operation.isEmpty()) {
        // With no call expected, the test waits for the screens to go, then 2.5 s more so that a
        // late call would still be caught.
        EXPECT_TRUE(waitUntil([&] { return !screensShowing(); }));
        spin(2500ms);
        EXPECT_TRUE(delegate->calls.isEmpty());
    } else {
        waitForExit(2500ms); // long enough for a delayed reply to arrive, too
        expectOneExit(test.operation, test.errorText());
    }
}

INSTANTIATE_TEST_SUITE_P(EachExit, RegistrationExit, ::testing::ValuesIn(exitRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Registration, PersianDigitsAreSentAsAsciiAndSuccessStoresTheSessionAndMovesOn)
{
    // Extended Arabic-Indic digits in the code, and a mix of Extended Arabic-Indic and
    // Arabic-Indic digits in the serial, must reach the server as 0012345679 and 1A23B456.
    start(UserInfo{QStringLiteral("۰۰۱۲۳۴۵۶۷۹"), QStringLiteral("۱A٢3B456")});
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";

    const auto requests = server().requestsTo(QStringLiteral("/users"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(requests.first().body).object();
    EXPECT_EQ(body.value("nationalCode").toString(), "0012345679");
    EXPECT_EQ(body.value("nationalCardSerialNumber").toString(), "1A23B456");
    EXPECT_TRUE(AuthInterceptor::sharedInstance().oauthInformation());
    ASSERT_TRUE(AppConfig::sharedInstance().config());
    EXPECT_EQ(AppConfig::sharedInstance().config()->recordingMode, RecordingMode::full);
    // Success moves on to the signature screen instead of handing control back, so the delegate
    // hears nothing.
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(Registration, AnInvalidCodeIsReportedAtOnceWithoutCardOrRequest)
{
    QElapsedTimer clock;
    // The clock starts before start(), so the 1500 ms bound includes presenting the screen.
    // Staying under the 2000 ms delay shows that validation does not wait.
    clock.start();
    start(UserInfo{QStringLiteral("1111111112"), QStringLiteral("1A23B456")});
    ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn")));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(textOf(QStringLiteral("msgLbl")), Register::invalidNationalCode());
    EXPECT_FALSE(cardShown());
    // Nothing was sent, because the code is rejected before any request.
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(Registration, OfflineTheNetworkAlertFollowsAfterTwoSecondsAndNothingIsSent)
{
    NetworkReachabilityManager::simulateReachable(false);
    QElapsedTimer clock;
    clock.start();
    start();
    // For the wait the connecting text and the cancel button are on view, as while a request runs.
    ASSERT_TRUE(waitUntil([&] { return cardShown(); }, 1500ms));
    EXPECT_LT(clock.elapsed(), minimumDelayMs);
    EXPECT_EQ(registrationScreen()->titleLbl->text(), Register::connectingMessage());
    EXPECT_TRUE(registrationScreen()->cencelBtn->isVisible());
    ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn")));
    EXPECT_GE(clock.elapsed(), minimumDelayMs);
    EXPECT_EQ(textOf(QStringLiteral("msgLbl")), CommonStrings::networkConnectionError());
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(Registration, OutOfServiceIsShownAtOnceWithTheCardLeftBeneath)
{
    server().settings().scenarios.outOfService = true;
    start();
    // The clock starts only once the request is logged, so the 1500 ms bound measures handling of
    // the reply, not start-up.
    ASSERT_TRUE(waitUntil([&] { return !server().requestsTo(QStringLiteral("/users")).isEmpty(); }));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("OutOfServiceVC")));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(textOf(QStringLiteral("titleLbl")), Register::outOfService());
    EXPECT_EQ(textOf(QStringLiteral("textLbl")), devserver::Scenarios().outOfServiceMessage);
    EXPECT_TRUE(cardShown());
    // The card is seen through the out-of-service screen's translucent backdrop.
    QWidget *outOfService = host->findChild<QWidget *>(QStringLiteral("OutOfServiceVC"));
    ASSERT_TRUE(outOfService);
    // An alpha below 255 is what lets the card show through.
    EXPECT_LT(outOfService->palette().color(QPalette::Window).alpha(), 255);
    // Multiplying transitionDuration() by 1ms turns its millisecond count into a duration; 300 ms
    // more lets the transition finish before the checks.
    spin(ViewController::transitionDuration() * 1ms + 300ms);
    ASSERT_TRUE(registrationScreen());
    EXPECT_TRUE(registrationScreen()->view()->isVisible()) << "the registration screen is hidden beneath";
    EXPECT_TRUE(registrationScreen()->loadingVw->isVisible());
}

// A registration that fails: the failure is shown after the two seconds, with its text.
struct FailureRow {
    const char *name;
    int status; // 0: the server is not there at all
    QByteArray body;
    std::function<QString()> text; // for "no server", the start of the text (the rest is the transport's)
};

void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

class RegistrationFailure : public Registration, public ::testing::WithParamInterface<FailureRow> {};

// Only the 409 row with a message text shows that text; the other scripted rows fall back to the
// common communication error.
const FailureRow failureRows[] = {
    {"StatusWithoutPayload", 409, R"({"status": 409, "message": "Already registered."})",
     [] { return QStringLiteral("Already registered."); }},
    {"StatusWithoutPayloadOrText", 409, R"({"status": 409})", [] { return CommonStrings::communicationError(); }},
    {"NoStatus", 200, R"({"path": "/users"})", [] { return CommonStrings::communicationError(); }},
    {"NotJson", 200, "<html>gateway</html>", [] { return CommonStrings::communicationError(); }},
    {"NoServer", 0, {}, [] { return QStringLiteral("The connection to the server failed"); }},
};

TEST_P(RegistrationFailure, IsShownAfterTwoSecondsWithItsText)
{
    const FailureRow &test = GetParam();
    QElapsedTimer clock;
    if (test.status == 0) {
        ViewController *screen =
            AuthenticatorRouter::createModule(QStringLiteral("http://127.0.0.1:1"), validUser(), delegate);
        clock.start();
        ASSERT_TRUE(present(screen, host.get()));
    } else {
        script(test.status, test.body);
        clock.start();
        start();
    }
    // The card must show first, then the alert, which may not come before the 2000 ms delay even
    // when the failure is immediate.
    ASSERT_TRUE(waitUntil([&] { return cardShown(); }));
    ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn")));
    EXPECT_GE(clock.elapsed(), minimumDelayMs);
    EXPECT_EQ(textOf(QStringLiteral("titleLbl")), CommonStrings::communicationError());
    const QString shown = textOf(QStringLiteral("msgLbl"));
    if (test.status == 0) {
        // The transport appends its own error text, so only the start is compared.
        EXPECT_TRUE(shown.startsWith(test.text())) << shown.toStdString();
    } else {
        EXPECT_EQ(shown, test.text());
    }
    EXPECT_FALSE(cardShown());
    // A failure stores neither a session nor a config.
    EXPECT_FALSE(AuthInterceptor::sharedInstance().oauthInformation());
    EXPECT_FALSE(AppConfig::sharedInstance().config());
}

INSTANTIATE_TEST_SUITE_P(EachFailure, RegistrationFailure, ::testing::ValuesIn(failureRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Registration, AReplyWithPayloadIsASuccessWhateverItsStatus)
{
    // The payload sits under message with status 400, and the test expects it to count as success,
    // so its config and token are stored.
    const QJsonObject payload{
        {"config", QJsonObject{{"recordingMode", "video"}, {"livenessRecordingTime", 3}}},
        {"oauthInformation",
         QJsonObject{{"access_token", "issued-elsewhere"}, {"refresh_token", "r"}, {"expires_in", 60}}},
    };
    script(400, QJsonDocument(QJsonObject{{"status", 400}, {"message", payload}}).toJson());
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
    ASSERT_TRUE(AppConfig::sharedInstance().config());
    EXPECT_EQ(AppConfig::sharedInstance().config()->recordingMode, RecordingMode::video);
    ASSERT_TRUE(AuthInterceptor::sharedInstance().oauthInformation());
    EXPECT_EQ(AuthInterceptor::sharedInstance().oauthInformation()->accessToken, "issued-elsewhere");
}

TEST_F(Registration, AResultArrivingAfterTheCancelIsDropped)
{
    // A 1200 ms delay lets the cancel land while the request is pending.
    delayRegistration(1200);
    start();
    ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
    // The server still answers, after the run has ended.
    ASSERT_TRUE(waitUntil([&] { return !server().requestsTo(QStringLiteral("/users")).isEmpty(); }, 5s));
    // Waiting 2.5 s lets the late answer arrive and be handled before the checks. The run must
    // still end with one cancel and store nothing.
    spin(2500ms);
    expectOneExit(QStringLiteral("cancel"));
    EXPECT_FALSE(AuthInterceptor::sharedInstance().oauthInformation());
    EXPECT_FALSE(AppConfig::sharedInstance().config());
}

TEST_F(Registration, TheCloseButtonOfAScreenSlidingAwayAfterCancelTellsTheHostNothingMore)
{
    delayRegistration(3000);
    start();
    ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
    // The screen slides down; its close button is still under the user's finger.
    AuthenticatorVC *screen = registrationScreen();
    // isBeingDismissed confirms the screen is mid-slide, which is the case under test.
    ASSERT_TRUE(screen && screen->isBeingDismissed());
    QWidget *close = screen->closeBtn();
    // The click goes straight to the widget held from before the dismissal, through QTest.
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
}

TEST_F(Registration, TheServiceIsGivenTheStoredRegistrationTimeOuts)
{
    // Different register and normal timeouts tell which set the registration service was given.
    // The 3000 ms delay keeps the screen up while the interactor is inspected.
    Config config;
    config.httpTimeOutConfig = HttpTimeOutConfig{};
    config.httpTimeOutConfig->registerTimeOut = TimeoutConfig{7, 8, 9};
    config.httpTimeOutConfig->normalTimeOut = TimeoutConfig{1, 2, 3};
    AppConfig::sharedInstance().setConfig(config);
    delayRegistration(3000);
    start();
    ASSERT_TRUE(waitUntil([&] { return cardShown(); }));
    AuthenticatorVC *screen = registrationScreen();
    ASSERT_TRUE(screen && screen->viewToPresnter);
    // The interactor is reached through the screen's presenter and cast down to read its service.
    auto interactor = std::dynamic_pointer_cast<AuthenticatorInteractor>(screen->viewToPresnter->interactor());
    ASSERT_TRUE(interactor);
    EXPECT_EQ(interactor->service().timeoutConfig(), (TimeoutConfig{7, 8, 9}));
}

TEST_F(Registration, TheSdkReadsRightToLeftWhileTheHostKeepsItsDirection)
{
    // The host is set to left-to-right, so the screen's right-to-left direction must come from the
    // SDK's own view, with Persian current, and not spread to the application or new windows.
    host->setLayoutDirection(Qt::LeftToRight);
    start();
    ASSERT_TRUE(waitUntil([&] { return cardShown(); }));
    EXPECT_EQ(LanguageManager::shared().currentLanguage(), Languages::fa);
    EXPECT_EQ(registrationScreen()->view()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(host->layoutDirection(), Qt::LeftToRight);
    QWidget other; // a window the host opens afterwards
    EXPECT_EQ(other.layoutDirection(), Qt::LeftToRight);
}

TEST_F(Registration, AReleasedDelegateIsSkippedButTheScreensStillClose)
{
    // Code 1 with serial 1 fails validation, giving the alert with returnBtn.
    start(UserInfo{QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn")));
    // The weak pointer expiring proves the test held the last owner, so the delegate is really
    // gone before the press.
    std::weak_ptr<RecordingDelegate> released = delegate;
    delegate.reset();
    ASSERT_TRUE(released.expired());
    ASSERT_TRUE(click(QStringLiteral("returnBtn")));
    // The screens must still close though no delegate is there to call.
    EXPECT_TRUE(waitUntil([&] { return !screensShowing(); }));
}

TEST_F(Registration, ASecondRunReportsToItsOwnDelegateOnly)
{
    start(UserInfo{QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    // A short wait lets the first run's cancel reach its delegate before it is swapped out.
    waitForExit(100ms);
    const std::shared_ptr<RecordingDelegate> first = delegate;
    // A fresh delegate with its own screensGone hook serves the second run.
    delegate = std::make_shared<RecordingDelegate>();
    delegate->screensGone = [this] { return !screensShowing(); };
    start(UserInfo{QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(click(QStringLiteral("returnBtn")));
    waitForExit();
    expectOneExit(QStringLiteral("fail"), Register::invalidNationalCode());
    // The first delegate still has only its one call from the first run.
    EXPECT_EQ(first->calls.size(), 1);
}

} // namespace
} // namespace kelvo::test
