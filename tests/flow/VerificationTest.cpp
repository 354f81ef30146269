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

TEST_F(OneRunAtATime, ASecondStartIsRefusedAndTheFirstRunEndsOnItsOwn)
{
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
    const QString firstServer = AppConfig::sharedInstance().serverPath();

    // The delegate entry: present() refuses, and the running run keeps its delegate and server.
    const auto second = std::make_shared<FlowDelegate>();
    ViewController *screen =
        AuthenticatorRouter::createModule(QStringLiteral("http://127.0.0.1:1"), validUser(), second);
    EXPECT_FALSE(present(screen, host.get()));
    EXPECT_EQ(AppConfig::sharedInstance().serverPath(), firstServer);

    // The Qt-shaped entry: failed() with its own code, from the event loop, never inside start().
    Verification verification(Options(QStringLiteral("http://127.0.0.1:1"), validUser()));
    QList<Error::Code> failed;
    QObject::connect(&verification, &Verification::failed, [&](const Error &error) { failed.append(error.code()); });
    QSignalSpy anySignal(&verification, &Verification::runningChanged);
    EXPECT_FALSE(verification.start(host.get()));
    EXPECT_TRUE(failed.isEmpty()) << "failed() inside start()";
    EXPECT_TRUE(anySignal.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
    spin(100ms);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(codeName(failed.first()), codeName(Error::Code::AlreadyRunning));
    EXPECT_FALSE(verification.isRunning());
    EXPECT_EQ(AppConfig::sharedInstance().serverPath(), firstServer);

    // The first run goes on to its own end, told to its own delegate only.
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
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
    EXPECT_EQ(delegate->calls.size(), 1);
}

TEST_F(OneRunAtATime, AScreenNeverShownIsFreedAndLeavesNoRun)
{
    QPointer<ViewController> screen = AuthenticatorRouter::createModule(server().baseUrl(), validUser(), delegate);
    ASSERT_TRUE(screen);
    discard(screen);
    EXPECT_TRUE(screen.isNull());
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
    const QString pinsKey = QString::fromLatin1(TlsPolicy::pinnedPublicKeysKey);
    const QStringList pins{QStringLiteral("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=")};
    Options options(server().baseUrl(), validUser());
    options.setPinnedPublicKeys(pins);
    auto verification = std::make_unique<Verification>(options);
    QSignalSpy outcomes(verification.get(), &Verification::failed);
    ASSERT_TRUE(verification->start(host.get()));
    const auto views = host->findChildren<QWidget *>(QStringLiteral("AuthenticatorVC"));
    ASSERT_FALSE(views.isEmpty());
    QPointer<ViewController> screen = ViewController::owning(views.first());
    ASSERT_TRUE(screen);
    std::optional<QStringList> pinsAsTheScreenWent;
    QObject::connect(screen, &QObject::destroyed,
                     [&] { pinsAsTheScreenWent = Settings::value(pinsKey).toStringList(); });

    verification.reset();
    ASSERT_TRUE(waitUntil([&] { return pinsAsTheScreenWent.has_value(); }));
    EXPECT_EQ(*pinsAsTheScreenWent, pins);
    ASSERT_TRUE(waitUntil([&] { return Settings::value(pinsKey).toStringList().isEmpty(); }));
    EXPECT_FALSE(screensShowing());
    EXPECT_EQ(outcomes.count(), 0) << "a deleted Verification tells nothing";
    // Nothing of it stands in the way of the next run.
    Verification next(Options(server().baseUrl(), validUser()));
    ASSERT_TRUE(next.start(host.get()));
    next.cancel();
    EXPECT_TRUE(waitUntil([&] { return !next.isRunning(); }));
}

// Runs one after the other in one process, as at a kiosk: each run starts from nothing an earlier
// one left (attempts, language, a wait still pending) and ends with exactly one outcome, on both
// entries.
class TwoRunsInOneProcess : public FlowTest {
protected:
    // The host's delegate for the next run through the delegate entry.
    void newDelegate()
    {
        delegate = std::make_shared<FlowDelegate>();
        delegate->screensGone = [this] { return !screensShowing(); };
    }
    void useLanguage(const char *language)
    {
        Settings::setValue(QString::fromLatin1(LanguageManager::runLanguageKey), QString::fromLatin1(language));
    }
    void scriptRegistration(int status, const QByteArray &body)
    {
        devserver::ScriptedReply reply;
        reply.path = QStringLiteral("/users");
        reply.status = status;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }
    AuthenticatorVC *registrationScreen()
    {
        const auto views = host->findChildren<QWidget *>(QStringLiteral("AuthenticatorVC"));
        return views.isEmpty() ? nullptr : qobject_cast<AuthenticatorVC *>(ViewController::owning(views.first()));
    }
    // A liveness screen over the run's top screen, as the recorder presents it once a clip is sent.
    QPointer<LivenessVC> showLiveness()
    {
        ScreenStack *window = host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly);
        ViewController *top = window ? window->topViewController() : nullptr;
        LivenessVC *screen = LivenessRouter::createModule();
        if (!top) {
            ADD_FAILURE() << "no screen to present the liveness check from";
            discard(screen);
            return nullptr;
        }
        top->present(screen, true);
        return screen;
    }
    void expectNoNetworkFailure(const FlowDelegate::Call &call)
    {
        EXPECT_EQ(call.operation, QStringLiteral("fail"));
        EXPECT_EQ(call.errorText, LocalizeStrings::CommonStrings::networkConnectionError());
        EXPECT_EQ(codeName(call.code), codeName(Error::Code::NoNetwork));
        EXPECT_FALSE(call.causeText.isEmpty()) << "the network error underneath";
    }
    // The registration screen in the run's language: its texts and its direction.
    void expectRegistrationIn(const QString &connecting, const QString &cancel, Qt::LayoutDirection direction)
    {
        ASSERT_TRUE(waitUntil([&] { return !textOf(QStringLiteral("titleLbl")).isEmpty(); }));
        EXPECT_EQ(textOf(QStringLiteral("titleLbl")), connecting);
        AuthenticatorVC *screen = registrationScreen();
        ASSERT_TRUE(screen && screen->cencelBtn);
        EXPECT_EQ(screen->cencelBtn->text(), cancel);
        EXPECT_EQ(screen->view()->layoutDirection(), direction);
        EXPECT_EQ(LocalizeStrings::CommonStrings::cancel(), cancel);
    }
    // Cancels the registration screen in the last 250 ms of its 2.0 s wait (which started at
    // `waitStarted`), so that the wait ends while the screen slides away; no alert may follow.
    void cancelLateInTheWait(const QElapsedTimer &waitStarted)
    {
        ViewController::setTransitionDuration(250);
        ASSERT_TRUE(waitUntil([&] { return waitStarted.elapsed() >= 1850; }, 5s));
        AuthenticatorVC *screen = registrationScreen();
        ASSERT_TRUE(screen && screen->cencelBtn);
        QTest::mouseClick(screen->cencelBtn, Qt::LeftButton);
        ASSERT_LT(waitStarted.elapsed(), 2000) << "the cancel came after the wait";
        EXPECT_TRUE(screen->isBeingDismissed());
        EXPECT_FALSE(waitUntil(
            [&] {
                return host->findChild<QWidget *>(QStringLiteral("retryBtn"))
                       || host->findChild<QWidget *>(QStringLiteral("returnBtn"));
            },
            700ms))
            << "a reaction ran on a screen that was leaving";
        waitForExit();
        expectOneExit(QStringLiteral("cancel"));
        ViewController::setTransitionDuration(60);
    }
};

// The SDK's own top-level window of a QWindow host's run, when it shows.
QWidget *verificationWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("kelvoVerificationWindow") && window->isVisible())
            return window;
    }
    return nullptr;
}

// Presses the button called `name` in the SDK's own window once it shows and has stopped sliding.
bool pressInVerificationWindow(const QString &name)
{
    QPointer<QWidget> button;
    waitUntil(
        [&] {
            QWidget *window = verificationWindow();
            button = nullptr;
            for (QWidget *candidate : window ? window->findChildren<QWidget *>(name) : QList<QWidget *>()) {
                if (candidate->isVisible() && candidate->isEnabled())
                    button = candidate;
            }
            return button != nullptr;
        },
        15s);
    if (!button)
        return false;
    spin(300ms); // its slide
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Every outcome a Verification signals, in order.
struct Outcomes {
    explicit Outcomes(Verification &verification)
    {
        QObject::connect(&verification, &Verification::succeeded, [this] { names.append(QStringLiteral("succeeded")); });
        QObject::connect(&verification, &Verification::cancelled, [this] { names.append(QStringLiteral("cancelled")); });
        QObject::connect(&verification, &Verification::failed, [this](const Error &error) {
            names.append(QStringLiteral("failed"));
            errors.append(error);
        });
    }
    QStringList names;
    QList<Error> errors;
};

TEST_F(TwoRunsInOneProcess, EachRunStartsAfreshAndEndsWithOneOutcome)
{
    using namespace LocalizeStrings;
    const QString englishConnecting = QStringLiteral("Connecting to the server…");
    const QString persianConnecting = QStringLiteral("در حال اتصال به سرور…");
    const QString englishCancel = QStringLiteral("Cancel");
    const QString persianCancel = QStringLiteral("انصراف");

    struct Case {
        const char *name;
        std::function<void()> firstRun;
        std::function<void()> secondRun;
    };
    std::unique_ptr<Verification> verification;
    std::unique_ptr<Outcomes> outcomes;
    std::unique_ptr<QQuickWindow> quick;
    const auto newVerification = [&] {
        verification = std::make_unique<Verification>(Options(server().baseUrl(), validUser()));
        outcomes = std::make_unique<Outcomes>(*verification);
    };
    const auto newQuickHost = [&] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); // no GPU here
        quick = std::make_unique<QQuickWindow>();
        quick->resize(390, 844);
        quick->show();
    };
    // A second run that reaches the signature screen and leaves by its close button.
    const auto closedOnTheSignatureScreen = [&] {
        NetworkReachabilityManager::simulateReachable(std::nullopt);
        newDelegate();
        start();
        ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
        ASSERT_TRUE(click(QStringLiteral("closeBtn")));
        waitForExit();
        expectOneExit(QStringLiteral("cancel"));
    };

    const Case cases[] = {
        {"attempts: the first run uses up its refusals, the second still has all of its own",
         [&] {
             server().settings().scenarios.livenessFailures = LivenessInteractor::maximumAttempts;
             start();
             ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
             for (int attempt = 1; attempt < LivenessInteractor::maximumAttempts; ++attempt) {
                 SCOPED_TRACE(attempt);
                 QPointer<LivenessVC> screen = showLiveness();
                 ASSERT_TRUE(click(QStringLiteral("dialogBtn"), 15s));
                 ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
             }
             EXPECT_TRUE(delegate->calls.isEmpty());
             showLiveness();
             waitForExit();
             ASSERT_EQ(delegate->calls.size(), 1);
             EXPECT_EQ(codeName(delegate->calls.first().code), codeName(Error::Code::LivenessRefused));
         },
         [&] {
             server().settings().scenarios.livenessFailures = 1;
             newDelegate();
             start();
             ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
             // The run's first refusal is a dialog that lets the person record again.
             QPointer<LivenessVC> screen = showLiveness();
             ASSERT_TRUE(click(QStringLiteral("dialogBtn"), 15s)) << "the run ended at its first refusal";
             ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
             EXPECT_TRUE(delegate->calls.isEmpty());
             ASSERT_TRUE(click(QStringLiteral("closeBtn")));
             waitForExit();
             expectOneExit(QStringLiteral("cancel"));
         }},
        {"the network alert's retry, through the delegate entry",
         [&] {
             NetworkReachabilityManager::simulateReachable(false);
             start();
             ASSERT_TRUE(click(QStringLiteral("retryBtn"), 15s));
             waitForExit();
             ASSERT_EQ(delegate->calls.size(), 1);
             expectOneExit(QStringLiteral("fail"), CommonStrings::networkConnectionError());
             expectNoNetworkFailure(delegate->calls.first());
         },
         closedOnTheSignatureScreen},
        {"the network alert's retry, through a Verification over a widget",
         [&] {
             NetworkReachabilityManager::simulateReachable(false);
             newVerification();
             ASSERT_TRUE(verification->start(host.get()));
             ASSERT_TRUE(click(QStringLiteral("retryBtn"), 15s));
             ASSERT_TRUE(waitUntil([&] { return !outcomes->names.isEmpty(); }));
             spin(500ms);
             ASSERT_EQ(outcomes->names, QStringList{QStringLiteral("failed")});
             const Error &error = outcomes->errors.first();
             EXPECT_EQ(codeName(error.code()), codeName(Error::Code::NoNetwork));
             EXPECT_EQ(error.message(), CommonStrings::networkConnectionError());
             ASSERT_TRUE(error.cause());
             EXPECT_EQ(codeName(error.cause()->code()), codeName(Error::Code::NoNetwork));
             EXPECT_FALSE(verification->isRunning());
             EXPECT_FALSE(screensShowing());
         },
         [&] {
             // The same object runs again.
             NetworkReachabilityManager::simulateReachable(std::nullopt);
             ASSERT_TRUE(verification->start(host.get()));
             ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
             verification->cancel();
             ASSERT_TRUE(waitUntil([&] { return outcomes->names.size() == 2; }));
             spin(300ms);
             EXPECT_EQ(outcomes->names, (QStringList{QStringLiteral("failed"), QStringLiteral("cancelled")}));
             EXPECT_FALSE(verification->isRunning());
         }},
        {"the network alert's retry, through a Verification over a QWindow: its window goes",
         [&] {
             NetworkReachabilityManager::simulateReachable(false);
             newQuickHost();
             newVerification();
             ASSERT_TRUE(verification->start(quick.get()));
             ASSERT_TRUE(pressInVerificationWindow(QStringLiteral("retryBtn")));
             ASSERT_TRUE(waitUntil([&] { return !outcomes->names.isEmpty(); }));
             spin(300ms);
             ASSERT_EQ(outcomes->names, QStringList{QStringLiteral("failed")});
             EXPECT_EQ(codeName(outcomes->errors.first().code()), codeName(Error::Code::NoNetwork));
             EXPECT_FALSE(verification->isRunning());
             EXPECT_EQ(verificationWindow(), nullptr);
         },
         [&] {
             NetworkReachabilityManager::simulateReachable(std::nullopt);
             ASSERT_TRUE(verification->start(quick.get()));
             ASSERT_TRUE(verificationWindow());
             // Closing the SDK's window is the person leaving.
             spin(300ms);
             verificationWindow()->close();
             ASSERT_TRUE(waitUntil([&] { return outcomes->names.size() == 2; }));
             spin(300ms);
             EXPECT_EQ(outcomes->names, (QStringList{QStringLiteral("failed"), QStringLiteral("cancelled")}));
             EXPECT_FALSE(verification->isRunning());
             EXPECT_EQ(verificationWindow(), nullptr);
         }},
        {"a host deleting its window during a Verification",
         [&] {
             newVerification();
             ASSERT_TRUE(verification->start(host.get()));
             ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
             host.reset();
             ASSERT_TRUE(waitUntil([&] { return !outcomes->names.isEmpty(); }));
             spin(300ms);
             EXPECT_EQ(outcomes->names, QStringList{QStringLiteral("cancelled")});
             EXPECT_FALSE(verification->isRunning());
         },
         [&] {
             host = std::make_unique<QWidget>();
             host->resize(390, 844);
             host->show();
             ASSERT_TRUE(verification->start(host.get()));
             ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
             verification->cancel();
             ASSERT_TRUE(waitUntil([&] { return outcomes->names.size() == 2; }));
         }},
        {"language: Persian, then English",
         [&] {
             useLanguage("fa");
             server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 3000;
             start();
             expectRegistrationIn(persianConnecting, persianCancel, Qt::RightToLeft);
             ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
             waitForExit(100ms);
         },
         [&] {
             useLanguage("en");
             newDelegate();
             start();
             expectRegistrationIn(englishConnecting, englishCancel, Qt::LeftToRight);
             ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
             waitForExit(100ms);
             expectOneExit(QStringLiteral("cancel"));
         }},
        {"language: English, then Persian",
         [&] {
             useLanguage("en");
             server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 3000;
             start();
             expectRegistrationIn(englishConnecting, englishCancel, Qt::LeftToRight);
             ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
             waitForExit(100ms);
         },
         [&] {
             useLanguage("fa");
             newDelegate();
             start();
             expectRegistrationIn(persianConnecting, persianCancel, Qt::RightToLeft);
             ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
             waitForExit(100ms);
             expectOneExit(QStringLiteral("cancel"));
         }},
        {"a cancel in the last 250 ms of the offline wait, then of the failure wait",
         [&] {
             NetworkReachabilityManager::simulateReachable(false);
             QElapsedTimer clock;
             clock.start();
             start();
             cancelLateInTheWait(clock);
         },
         [&] {
             NetworkReachabilityManager::simulateReachable(std::nullopt);
             scriptRegistration(409, R"({"status": 409, "error": "refused"})");
             newDelegate();
             QElapsedTimer clock;
             start();
             ASSERT_TRUE(waitUntil([&] {
                 const bool answered = !server().requestsTo(QStringLiteral("/users")).isEmpty();
                 if (answered && !clock.isValid())
                     clock.start();
                 return answered;
             }));
             cancelLateInTheWait(clock);
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        Settings::remove(QString::fromLatin1(LanguageManager::runLanguageKey));
        {
            SCOPED_TRACE("first run");
            test.firstRun();
        }
        {
            SCOPED_TRACE("second run");
            test.secondRun();
        }
        verification.reset();
        outcomes.reset();
        quick.reset();
        TearDown();
    }
}

} // namespace
} // namespace kelvo::test
