// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "api/network/NetworkReachabilityManager.h"
#include "api/network/TlsPolicy.h"
#include "core/Settings.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/liveness/LivenessRouter.h"
#include "flow/liveness/LivenessVC.h"
#include "flow/register/AuthenticatorVC.h"
#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <kelvo/Verification.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace kelvo::test {
namespace {

// One run at a time, whichever entry starts it, and a screen the host never shows.
class OneRunAtATime : public FlowTest {};

// The first run is started through the delegate entry and held on the signature screen; while it
// runs, a second start is tried through each entry, and each attempt is checked to leave the
// shared server path and the first run's delegate alone.
TEST_F(OneRunAtATime, ASecondStartIsRefusedAndTheFirstRunEndsOnItsOwn)
{
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
    // The running run's server path is recorded so that both refused starts can be compared
    // against it; a refused start that wrote its own URL would show up as a mismatch.
    const QString firstServer = AppConfig::sharedInstance().serverPath();

    // The delegate entry: present() refuses, and the running run keeps its delegate and server.
    const auto second = std::make_shared<RecordingDelegate>();
    // The unreachable URL makes any takeover visible: if this module replaced the running run,
    // serverPath would switch to it.
    ViewController *screen =
        AuthenticatorRouter::createModule(QStringLiteral("http://127.0.0.1:1"), validUser(), second);
    // present() returning false is the refusal, and the screen is not shown on the host.
    EXPECT_FALSE(present(screen, host.get()));
    EXPECT_EQ(AppConfig::sharedInstance().serverPath(), firstServer);

    // The Qt-shaped entry: failed() with its own code, from the event loop, never inside start().
    Verification verification(Options(QStringLiteral("http://127.0.0.1:1"), validUser()));
    // Codes are collected through a plain connection so that both the count and the order of
    // failed() emissions can be checked. The spy on runningChanged checks that a refused start
    // never changes the running state.
    QList<Error::Code> failed;
    QObject::connect(&verification, &Verification::failed, [&](const Error &error) { failed.append(error.code()); });
    QSignalSpy anySignal(&verification, &Verification::runningChanged);
    // start() returns false at once, but the failure must be reported later. The next two
    // expectations check that nothing has been emitted yet.
    EXPECT_FALSE(verification.start(host.get()));
    EXPECT_TRUE(failed.isEmpty()) << "failed() inside start()";
    EXPECT_TRUE(anySignal.isEmpty());
    // waitUntil spins the event loop, which is where the deferred failed() is delivered. The extra
    // 100 ms lets any second emission arrive before the count is asserted to be exactly one.
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
    spin(100ms);
    ASSERT_EQ(failed.size(), 1);
    // Codes are compared through codeName so that a mismatch prints readable names rather than
    // numbers.
    EXPECT_EQ(codeName(failed.first()), codeName(Error::Code::AlreadyRunning));
    EXPECT_FALSE(verification.isRunning());
    EXPECT_EQ(AppConfig::sharedInstance().serverPath(), firstServer);

    // The first run goes on to its own end, told to its own delegate only.
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    // Closing the signature screen ends the first run as a cancel. expectOneExit then checks that
    // the fixture's delegate received exactly one call, and the refused module's delegate is
    // checked to have received none.
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
    EXPECT_TRUE(second->calls.isEmpty());

    // Once it has ended, the next run may start.
    Verification next(Options(server().baseUrl(), validUser()));
    QSignalSpy nextCancelled(&next, &Verification::cancelled);
    ASSERT_TRUE(next.start(host.get()));
    EXPECT_TRUE(next.isRunning());
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s));
    next.cancel();
    ASSERT_TRUE(waitUntil([&] { return nextCancelled.size() == 1; }));
    EXPECT_FALSE(next.isRunning());
    EXPECT_FALSE(screensShowing());
    // The fixture's delegate still holds only the first run's cancel, because the Verification run
    // reports through its signals.
    EXPECT_EQ(delegate->calls.size(), 1);
}

// A module that is created but never presented must be freed by discard(), must not set the server
// path, and must not block a later run.
TEST_F(OneRunAtATime, AScreenNeverShownIsFreedAndLeavesNoRun)
{
    // QPointer tracks the screen so that its deletion inside discard() shows up as the pointer
    // becoming null.
    QPointer<ViewController> screen = AuthenticatorRouter::createModule(server().baseUrl(), validUser(), delegate);
    ASSERT_TRUE(screen);
    discard(screen);
    EXPECT_TRUE(screen.isNull());
    // An empty serverPath means that creating the module wrote no run settings.
    EXPECT_TRUE(AppConfig::sharedInstance().serverPath().isEmpty());
    // Nothing of it stands in the way of a run.
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s));
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
}

// A host that deletes its Verification mid-run: the screens close first, and the run's settings
// (pins, authorities) hold until they are gone.
TEST_F(OneRunAtATime, ADeletedVerificationClosesItsScreensBeforeItLetsGoOfItsSettings)
{
    // The pins are read back through Settings under TlsPolicy's key, which is where the run keeps
    // them while it lasts.
    const QString pinsKey = QString::fromLatin1(TlsPolicy::pinnedPublicKeysKey);
    const QStringList pins{QStringLiteral("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=")};
    Options options(server().baseUrl(), validUser());
    options.setPinnedPublicKeys(pins);
    auto verification = std::make_unique<Verification>(options);
    // Only failed() is spied, because deleting a Verification must produce no outcome at all.
    QSignalSpy outcomes(verification.get(), &Verification::failed);
    ASSERT_TRUE(verification->start(host.get()));
    // The host's child widget named AuthenticatorVC is mapped back to its controller so that the
    // controller's destruction can be hooked.
    const auto views = host->findChildren<QWidget *>(QStringLiteral("AuthenticatorVC"));
    ASSERT_FALSE(views.isEmpty());
    QPointer<ViewController> screen = ViewController::owning(views.first());
    ASSERT_TRUE(screen);
    std::optional<QStringList> pinsAsTheScreenWent;
    // The lambda captures the pins at the moment the screen is destroyed. If the settings were
    // cleared before the screens closed, this would read an empty list instead of the pins.
    QObject::connect(screen, &QObject::destroyed,
                     [&] { pinsAsTheScreenWent = Settings::value(pinsKey).toStringList(); });

    // The Verification is deleted mid-run. The following waits spin the event loop so that a
    // deferred screen teardown can complete.
    verification.reset();
    ASSERT_TRUE(waitUntil([&] { return pinsAsTheScreenWent.has_value(); }));
    EXPECT_EQ(*pinsAsTheScreenWent, pins);
    // After the screen is gone, the pins must be removed so that a later run does not inherit
    // them.
    ASSERT_TRUE(waitUntil([&] { return Settings::value(pinsKey).toStringList().isEmpty(); }));
    EXPECT_FALSE(screensShowing());
    EXPECT_EQ(outcomes.count(), 0) << "a deleted Verification tells nothing";
    // Nothing of it stands in the way of the next run.
    Verification next(Options(server().baseUrl(), validUser()));
    // A fresh Verification must start, which shows that the deleted one gave up the single run
    // slot.
    ASSERT_TRUE(next.start(host.get()));
    next.cancel();
    EXPECT_TRUE(waitUntil([&] { return !next.isRunning(); }));
}

// The SDK's own top-level window of a QWindow host's run, when it shows.
QWidget *verificationWindow()
{
    // Every top-level widget is scanned, and only a visible one with the fixed object name counts,
    // so a hidden or closed SDK window yields nullptr.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("kelvoVerificationWindow") && window->isVisible())
            return window;
    }
    return nullptr;
}

// Presses the button called `name` in the SDK's own window once it shows and has stopped sliding.
bool pressInVerificationWindow(const QString &name)
{
    // The QPointer makes a button that is deleted during the polling or the slide read as null
    // instead of dangling.
    QPointer<QWidget> button;
    waitUntil(
        [&] {
            QWidget *window = verificationWindow();
            // The button is reset on each poll so that one which became hidden or disabled is not
            // kept. When several children match, the last one found wins.
            button = nullptr;
            for (QWidget *candidate : window ? window->findChildren<QWidget *>(name) : QList<QWidget *>()) {
                if (candidate->isVisible() && candidate->isEnabled())
                    button = candidate;
            }
            return button != nullptr;
        },
        15s);
    // The result of waitUntil is not used; whether a button was found after up to 15 s is decided
    // by the pointer itself.
    if (!button)
        return false;
    spin(300ms); // its slide
    // The button is checked again after the slide, because the window may have closed and deleted
    // it while the event loop ran.
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Every outcome a Verification signals, in order.
struct Outcomes {
    // The lambdas capture this without a context object, so this object must outlive any signal
    // from the Verification. TearDown and newVerification both drop the Verification before its
    // Outcomes.
    explicit Outcomes(Verification &verification)
    {
        QObject::connect(&verification, &Verification::succeeded,
                         [this] { names.append(QStringLiteral("succeeded")); });
        QObject::connect(&verification, &Verification::cancelled,
                         [this] { names.append(QStringLiteral("cancelled")); });
        QObject::connect(&verification, &Verification::failed, [this](const Error &error) {
            names.append(QStringLiteral("failed"));
            errors.append(error);
        });
    }
    // names records every signal in the order it arrived, while errors holds only failed()
    // payloads. So errors[i] belongs to the i-th "failed" entry, not to names[i].
    QStringList names;
    QList<Error> errors;
};

// A forward declaration is needed because TwoRunsRow's std::function members take the fixture,
// which is defined after the struct.
class TwoRunsInOneProcess;

// Two runs, one after the other.
struct TwoRunsRow {
    // The name serves both as the gtest parameter name, so it must contain only letters, digits
    // and underscores, and as the text printed by PrintTo.
    const char *name;
    std::function<void(TwoRunsInOneProcess &)> firstRun;
    std::function<void(TwoRunsInOneProcess &)> secondRun;
};

// PrintTo lets gtest show a row by its name in failure messages instead of dumping its raw bytes.
void PrintTo(const TwoRunsRow &row, std::ostream *os)
{
    *os << row.name;
}

// Runs one after the other in one process, as at a kiosk: each run starts from nothing an earlier
// one left (attempts, language, a wait still pending) and ends with exactly one outcome, on both
// entries.
class TwoRunsInOneProcess : public FlowTest, public ::testing::WithParamInterface<TwoRunsRow> {
protected:
    // Removing any stored run language means the first run of each row does not start in a
    // language left by an earlier test.
    void SetUp() override
    {
        FlowTest::SetUp();
        Settings::remove(QString::fromLatin1(LanguageManager::runLanguageKey));
    }
    // TearDown destroys the Verification before the Outcomes connected to it, then the
    // QQuickWindow host, and only then the base fixture.
    void TearDown() override
    {
        verification.reset();
        outcomes.reset();
        quick.reset();
        FlowTest::TearDown();
    }

public:
    using FlowTest::click;
    using FlowTest::delegate;
    using FlowTest::expectOneExit;
    using FlowTest::host;
    using FlowTest::screensShowing;
    using FlowTest::server;
    using FlowTest::start;
    using FlowTest::waitForExit;
    using FlowTest::waitForWidget;

    // The host's delegate for the next run through the delegate entry.
    void newDelegate()
    {
        // Each new run through the delegate entry gets a fresh delegate so that expectOneExit
        // counts only that run's calls. The delegate is also handed a probe of whether any screens
        // are still showing.
        delegate = std::make_shared<RecordingDelegate>();
        delegate->screensGone = [this] { return !screensShowing(); };
    }
    void useLanguage(const char *language)
    {
        // The language is written to the setting read through LanguageManager's runLanguageKey
        // before start(), so the run picks it up.
        Settings::setValue(QString::fromLatin1(LanguageManager::runLanguageKey), QString::fromLatin1(language));
    }
    void scriptRegistration(int status, const QByteArray &body)
    {
        // The scripted /users reply is appended to the dev server's list, so it adds to any
        // replies queued earlier.
        devserver::ScriptedReply reply;
        reply.path = QStringLiteral("/users");
        reply.status = status;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }
    AuthenticatorVC *registrationScreen()
    {
        const auto views = host->findChildren<QWidget *>(QStringLiteral("AuthenticatorVC"));
        // This returns nullptr when no registration view exists, or when the view's owning
        // controller is not an AuthenticatorVC.
        return views.isEmpty() ? nullptr : qobject_cast<AuthenticatorVC *>(ViewController::owning(views.first()));
    }
    // A liveness screen over the run's top screen, as the recorder presents it once a clip is sent.
    QPointer<LivenessVC> showLiveness()
    {
        // Only direct children are searched, which finds the host's own ScreenStack; the liveness
        // screen is presented from its top controller.
        ScreenStack *window = host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly);
        ViewController *top = window ? window->topViewController() : nullptr;
        LivenessVC *screen = LivenessRouter::createModule();
        // The screen already exists at this point, so on failure it has to be discarded rather
        // than abandoned.
        if (!top) {
            ADD_FAILURE() << "no screen to present the liveness check from";
            discard(screen);
            return nullptr;
        }
        // The screen is presented animated. The returned QPointer becomes null once the screen is
        // destroyed, which lets callers wait for the screen to leave.
        top->present(screen, true);
        return screen;
    }
    void expectNoNetworkFailure(const RecordingDelegate::Call &call)
    {
        // A network failure must carry the operation "fail", the common network text, the
        // NoNetwork code and a non-empty cause.
        EXPECT_EQ(call.operation, QStringLiteral("fail"));
        EXPECT_EQ(call.errorText, LocalizeStrings::CommonStrings::networkConnectionError());
        EXPECT_EQ(codeName(call.code), codeName(Error::Code::NoNetwork));
        EXPECT_FALSE(call.causeText.isEmpty()) << "the network error underneath";
    }
    // The registration screen in the run's language: its texts and its direction.
    void expectRegistrationIn(const QString &connecting, const QString &cancel, Qt::LayoutDirection direction)
    {
        // The check waits until the title has been filled in before comparing, because the text
        // may be set after the screen shows.
        ASSERT_TRUE(waitUntil([&] { return !textOf(QStringLiteral("titleLbl")).isEmpty(); }));
        EXPECT_EQ(textOf(QStringLiteral("titleLbl")), connecting);
        AuthenticatorVC *screen = registrationScreen();
        ASSERT_TRUE(screen && screen->cencelBtn);
        EXPECT_EQ(screen->cencelBtn->text(), cancel);
        EXPECT_EQ(screen->view()->layoutDirection(), direction);
        // The shared cancel string must also resolve to the run's language, not only the button on
        // the screen.
        EXPECT_EQ(LocalizeStrings::CommonStrings::cancel(), cancel);
    }
    // Cancels the registration screen in the last 250 ms of its 2.0 s wait (which started at
    // `waitStarted`), so that the wait ends while the screen slides away; no alert may follow.
    void cancelLateInTheWait(const QElapsedTimer &waitStarted)
    {
        // Transitions are shortened to 250 ms so that the dismissal slide spans the end of the 2.0
        // s wait. For example, a cancel at 1850 ms slides until about 2100 ms, while the wait ends
        // at 2000 ms in the middle of the slide.
        ViewController::setTransitionDuration(250);
        ASSERT_TRUE(waitUntil([&] { return waitStarted.elapsed() >= 1850; }, 5s));
        AuthenticatorVC *screen = registrationScreen();
        ASSERT_TRUE(screen && screen->cencelBtn);
        QTest::mouseClick(screen->cencelBtn, Qt::LeftButton);
        // A click that lands at or after 2000 ms would not test the overlap, so it fails the test
        // instead of letting it pass without testing anything.
        ASSERT_LT(waitStarted.elapsed(), 2000) << "the cancel came after the wait";
        EXPECT_TRUE(screen->isBeingDismissed());
        // Neither a retry button nor a return button may appear within 700 ms; waitUntil returning
        // false is the passing result here.
        EXPECT_FALSE(waitUntil(
            [&] {
                return host->findChild<QWidget *>(QStringLiteral("retryBtn"))
                       || host->findChild<QWidget *>(QStringLiteral("returnBtn"));
            },
            700ms))
            << "a reaction ran on a screen that was leaving";
        waitForExit();
        expectOneExit(QStringLiteral("cancel"));
        // This restores the fixture's shorter transition for the rest of the test.
        ViewController::setTransitionDuration(60);
    }

    void newVerification()
    {
        // A replaced Verification is destroyed before its Outcomes, because verification is
        // assigned first.
        verification = std::make_unique<Verification>(Options(server().baseUrl(), validUser()));
        outcomes = std::make_unique<Outcomes>(*verification);
    }
    void newQuickHost()
    {
        // The software scene-graph backend lets the QQuickWindow show on a machine with no GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); // no GPU here
        quick = std::make_unique<QQuickWindow>();
        quick->resize(390, 844);
        quick->show();
    }
    // A second run that reaches the signature screen and leaves by its close button.
    void closedOnTheSignatureScreen()
    {
        // Passing no value lifts the simulated offline state that a first run may have set.
        NetworkReachabilityManager::simulateReachable(std::nullopt);
        newDelegate();
        start();
        ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
        ASSERT_TRUE(click(QStringLiteral("closeBtn")));
        waitForExit();
        expectOneExit(QStringLiteral("cancel"));
    }

    std::unique_ptr<Verification> verification;
    std::unique_ptr<Outcomes> outcomes;
    std::unique_ptr<QQuickWindow> quick;
};

// These are the expected registration-screen title and cancel-button texts for each of the two run
// languages.
const QString englishConnecting = QStringLiteral("Connecting to the server…");
const QString persianConnecting = QStringLiteral("در حال اتصال به سرور…");
const QString englishCancel = QStringLiteral("Cancel");
const QString persianCancel = QStringLiteral("انصراف");

const TwoRunsRow twoRunsRows[] = {
    // The first run uses up its refusals, the second still has all of its own.
    {"AttemptsOfTheFirstRunAreNotTheSeconds",
     [](TwoRunsInOneProcess &t) {
         // The server refuses every clip of the first run, maximumAttempts of them.
         t.server().settings().scenarios.livenessFailures = LivenessInteractor::maximumAttempts;
         t.start();
         ASSERT_TRUE(t.waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
         // The loop answers maximumAttempts minus one refusal dialogs. If maximumAttempts were 4,
         // for example, three dialogs would be answered here and the fourth clip would end the
         // run.
         for (int attempt = 1; attempt < LivenessInteractor::maximumAttempts; ++attempt) {
             SCOPED_TRACE(attempt);
             QPointer<LivenessVC> screen = t.showLiveness();
             ASSERT_TRUE(t.click(QStringLiteral("dialogBtn"), 15s));
             ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
         }
         EXPECT_TRUE(t.delegate->calls.isEmpty());
         // The final attempt's refusal ends the run with LivenessRefused without showing a dialog,
         // so there is nothing to click.
         t.showLiveness();
         t.waitForExit();
         ASSERT_EQ(t.delegate->calls.size(), 1);
         EXPECT_EQ(codeName(t.delegate->calls.first().code), codeName(Error::Code::LivenessRefused));
     },
     [](TwoRunsInOneProcess &t) {
         // Only one failure is scripted. If the first run's attempt count carried over, this
         // refusal would be the last one and would end the run, so seeing the dialog shows that
         // the count started again.
         t.server().settings().scenarios.livenessFailures = 1;
         t.newDelegate();
         t.start();
         ASSERT_TRUE(t.waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
         // The run's first refusal is a dialog that lets the person record again.
         QPointer<LivenessVC> screen = t.showLiveness();
         ASSERT_TRUE(t.click(QStringLiteral("dialogBtn"), 15s)) << "the run ended at its first refusal";
         ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
         EXPECT_TRUE(t.delegate->calls.isEmpty());
         ASSERT_TRUE(t.click(QStringLiteral("closeBtn")));
         t.waitForExit();
         t.expectOneExit(QStringLiteral("cancel"));
     }},
    {"NetworkRetryThroughTheDelegateEntry",
     [](TwoRunsInOneProcess &t) {
         // Simulating offline makes start() show the network alert instead of the signature
         // screen; its retry ends the run with a failure.
         NetworkReachabilityManager::simulateReachable(false);
         t.start();
         ASSERT_TRUE(t.click(QStringLiteral("retryBtn"), 15s));
         t.waitForExit();
         ASSERT_EQ(t.delegate->calls.size(), 1);
         t.expectOneExit(QStringLiteral("fail"), LocalizeStrings::CommonStrings::networkConnectionError());
         t.expectNoNetworkFailure(t.delegate->calls.first());
     },
     &TwoRunsInOneProcess::closedOnTheSignatureScreen},
    {"NetworkRetryThroughAVerificationOverAWidget",
     [](TwoRunsInOneProcess &t) {
         NetworkReachabilityManager::simulateReachable(false);
         t.newVerification();
         ASSERT_TRUE(t.verification->start(t.host.get()));
         ASSERT_TRUE(t.click(QStringLiteral("retryBtn"), 15s));
         // After the first outcome arrives, the extra 500 ms lets any further outcome arrive
         // before names is checked to hold only "failed".
         ASSERT_TRUE(waitUntil([&] { return !t.outcomes->names.isEmpty(); }));
         spin(500ms);
         ASSERT_EQ(t.outcomes->names, QStringList{QStringLiteral("failed")});
         const Error &error = t.outcomes->errors.first();
         EXPECT_EQ(codeName(error.code()), codeName(Error::Code::NoNetwork));
         EXPECT_EQ(error.message(), LocalizeStrings::CommonStrings::networkConnectionError());
         // The error must wrap a cause that carries the same NoNetwork code.
         ASSERT_TRUE(error.cause());
         EXPECT_EQ(codeName(error.cause()->code()), codeName(Error::Code::NoNetwork));
         EXPECT_FALSE(t.verification->isRunning());
         EXPECT_FALSE(t.screensShowing());
     },
     [](TwoRunsInOneProcess &t) {
         // The same object runs again.
         NetworkReachabilityManager::simulateReachable(std::nullopt);
         // The same Verification and Outcomes are reused, so the second run's cancel is appended
         // after the first run's failure.
         ASSERT_TRUE(t.verification->start(t.host.get()));
         ASSERT_TRUE(t.waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
         t.verification->cancel();
         ASSERT_TRUE(waitUntil([&] { return t.outcomes->names.size() == 2; }));
         spin(300ms);
         EXPECT_EQ(t.outcomes->names, (QStringList{QStringLiteral("failed"), QStringLiteral("cancelled")}));
         EXPECT_FALSE(t.verification->isRunning());
     }},
    // The network alert's retry, through a Verification over a QWindow: its window goes.
    {"NetworkRetryThroughAVerificationOverAQWindow",
     [](TwoRunsInOneProcess &t) {
         NetworkReachabilityManager::simulateReachable(false);
         t.newQuickHost();
         t.newVerification();
         // When started over a QQuickWindow, the run shows in the SDK's own top-level window,
         // which is why the buttons are looked up through verificationWindow.
         ASSERT_TRUE(t.verification->start(t.quick.get()));
         ASSERT_TRUE(pressInVerificationWindow(QStringLiteral("retryBtn")));
         ASSERT_TRUE(waitUntil([&] { return !t.outcomes->names.isEmpty(); }));
         spin(300ms);
         ASSERT_EQ(t.outcomes->names, QStringList{QStringLiteral("failed")});
         EXPECT_EQ(codeName(t.outcomes->errors.first().code()), codeName(Error::Code::NoNetwork));
         EXPECT_FALSE(t.verification->isRunning());
         EXPECT_EQ(verificationWindow(), nullptr);
     },
     [](TwoRunsInOneProcess &t) {
         NetworkReachabilityManager::simulateReachable(std::nullopt);
         ASSERT_TRUE(t.verification->start(t.quick.get()));
         // The SDK window must be visible as soon as start() returns.
         ASSERT_TRUE(verificationWindow());
         // Closing the SDK's window is the person leaving.
         spin(300ms);
         verificationWindow()->close();
         ASSERT_TRUE(waitUntil([&] { return t.outcomes->names.size() == 2; }));
         spin(300ms);
         EXPECT_EQ(t.outcomes->names, (QStringList{QStringLiteral("failed"), QStringLiteral("cancelled")}));
         EXPECT_FALSE(t.verification->isRunning());
         EXPECT_EQ(verificationWindow(), nullptr);
     }},
    {"AHostDeletingItsWindowDuringAVerification",
     [](TwoRunsInOneProcess &t) {
         t.newVerification();
         ASSERT_TRUE(t.verification->start(t.host.get()));
         ASSERT_TRUE(t.waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
         // Destroying the host widget mid-run must produce a single cancelled signal.
         t.host.reset();
         ASSERT_TRUE(waitUntil([&] { return !t.outcomes->names.isEmpty(); }));
         spin(300ms);
         EXPECT_EQ(t.outcomes->names, QStringList{QStringLiteral("cancelled")});
         EXPECT_FALSE(t.verification->isRunning());
     },
     [](TwoRunsInOneProcess &t) {
         // The first run destroyed the host, so a new host of the same size is built for the same
         // Verification to start on.
         t.host = std::make_unique<QWidget>();
         t.host->resize(390, 844);
         t.host->show();
         ASSERT_TRUE(t.verification->start(t.host.get()));
         ASSERT_TRUE(t.waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
         t.verification->cancel();
         ASSERT_TRUE(waitUntil([&] { return t.outcomes->names.size() == 2; }));
     }},
    {"PersianThenEnglish",
     [](TwoRunsInOneProcess &t) {
         t.useLanguage("fa");
         // Delaying /users by 3 s keeps the registration screen up long enough to check its texts
         // and cancel before the reply arrives.
         t.server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 3000;
         t.start();
         t.expectRegistrationIn(persianConnecting, persianCancel, Qt::RightToLeft);
         ASSERT_TRUE(t.click(QStringLiteral("cencelBtn")));
         t.waitForExit(100ms);
     },
     [](TwoRunsInOneProcess &t) {
         t.useLanguage("en");
         // A fresh delegate here means expectOneExit counts only the second run's exit.
         t.newDelegate();
         t.start();
         t.expectRegistrationIn(englishConnecting, englishCancel, Qt::LeftToRight);
         ASSERT_TRUE(t.click(QStringLiteral("cencelBtn")));
         t.waitForExit(100ms);
         t.expectOneExit(QStringLiteral("cancel"));
     }},
    {"EnglishThenPersian",
     [](TwoRunsInOneProcess &t) {
         t.useLanguage("en");
         t.server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 3000;
         t.start();
         t.expectRegistrationIn(englishConnecting, englishCancel, Qt::LeftToRight);
         ASSERT_TRUE(t.click(QStringLiteral("cencelBtn")));
         t.waitForExit(100ms);
     },
     [](TwoRunsInOneProcess &t) {
         t.useLanguage("fa");
         t.newDelegate();
         t.start();
         t.expectRegistrationIn(persianConnecting, persianCancel, Qt::RightToLeft);
         ASSERT_TRUE(t.click(QStringLiteral("cencelBtn")));
         t.waitForExit(100ms);
         t.expectOneExit(QStringLiteral("cancel"));
     }},
    // A cancel in the last 250 ms of the offline wait, then of the failure wait.
    {"ACancelLateInTheOfflineWaitThenInTheFailureWait",
     [](TwoRunsInOneProcess &t) {
         NetworkReachabilityManager::simulateReachable(false);
         // For the offline wait, the clock starts just before start(), so the 2.0 s wait is
         // measured from the run's start.
         QElapsedTimer clock;
         clock.start();
         t.start();
         t.cancelLateInTheWait(clock);
     },
     [](TwoRunsInOneProcess &t) {
         NetworkReachabilityManager::simulateReachable(std::nullopt);
         // The 409 reply makes registration fail, which starts the failure wait instead of the
         // offline one.
         t.scriptRegistration(409, R"({"status": 409, "error": "refused"})");
         t.newDelegate();
         QElapsedTimer clock;
         t.start();
         // The clock starts at the first poll that sees a logged /users request, so it
         // approximates the moment of the refusal and may run slightly late.
         ASSERT_TRUE(waitUntil([&] {
             const bool answered = !t.server().requestsTo(QStringLiteral("/users")).isEmpty();
             if (answered && !clock.isValid())
                 clock.start();
             return answered;
         }));
         t.cancelLateInTheWait(clock);
     }},
};

// Both lambdas of a row run in turn on one fixture, so whatever the first run leaves behind
// (settings, the Verification, the host) is seen by the second.
TEST_P(TwoRunsInOneProcess, EachRunStartsAfreshAndEndsWithOneOutcome)
{
    const TwoRunsRow &test = GetParam();
    {
        // An ASSERT inside a lambda returns only from that lambda, so the second run still
        // executes after a first-run failure; the trace names which run failed.
        SCOPED_TRACE("first run");
        test.firstRun(*this);
    }
    {
        SCOPED_TRACE("second run");
        test.secondRun(*this);
    }
}

// Each instantiated test is named after its row's name.
INSTANTIATE_TEST_SUITE_P(EachPair, TwoRunsInOneProcess, ::testing::ValuesIn(twoRunsRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo::test
