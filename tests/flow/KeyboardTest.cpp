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
#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "ui/alert/DialogView.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/Button.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/FocusScope.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include <algorithm>
#include <optional>

namespace kelvo::test {
namespace {

// A person with a keyboard and no pointer: Tab and Shift+Tab to move, Enter or Space to press,
// Escape to leave. Against the development server and the virtual camera.
class KeyboardOnly : public FlowTest {
public:
    using FlowTest::server;
    using FlowTest::showSignedIn;
    using FlowTest::start;
    using FlowTest::textOf;
    using FlowTest::topScreenType;
    using FlowTest::waitForWidget;

protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        qputenv("KELVO_CAMERA", "virtual");
        LivenessInteractor::retryAttempt = 0;
        server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.0;
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        qunsetenv("KELVO_CAMERA");
    }

public:
    static QWidget *focused() { return QApplication::focusWidget(); }

    // Moves the focus with Tab to the button `name` once it is on view and presses it with a
    // key (Enter for the SDK's buttons, Space for the others). `tabs` tells how many Tab
    // presses it took: 0 when the focus was already on it as the screen appeared.
    bool press(const QString &name, int *tabs = nullptr, std::chrono::milliseconds timeout = 20s)
    {
        QWidget *button = waitForWidget(name, timeout);
        if (!button || !waitUntil([&] { return button->isEnabled(); }, timeout))
            return false;
        spin(100ms); // the slide's end: the focus lands on the new screen
        int count = 0;
        while (focused() != button) {
            if (++count > 20)
                return false;
            QTest::keyClick(focused() ? focused() : host.get(), Qt::Key_Tab);
        }
        if (tabs)
            *tabs = count;
        QTest::keyClick(button, qobject_cast<Button *>(button) ? Qt::Key_Return : Qt::Key_Space);
        // Taken: the button goes out of view or out of use (its screen moves on).
        const QPointer<QWidget> pressed(button);
        return waitUntil([&] { return !pressed || !pressed->isVisible() || !pressed->isEnabled(); }, 10s);
    }
    // Escape wherever the focus is, as the screen's own key.
    void escape() { QTest::keyClick(focused() ? focused() : host.get(), Qt::Key_Escape); }

    // The server's next answer on `path`: status 200 with `body`.
    void script(const QString &path, const QByteArray &body)
    {
        devserver::ScriptedReply reply;
        reply.path = path;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }

    // What the person read on the alert, dialog or screen where a row presses Escape.
    QString shown;
};

TEST_F(KeyboardOnly, AWholeVerificationEndsInSuccessWithKeysAlone)
{
    start();
    // Where the focus lands as each screen, dialog or alert appears, and how many Tabs the wanted
    // button takes from there.
    struct Step {
        const char *button;
        int maxTabs;
    };
    const Step steps[] = {
        {"confirmBtn", 0}, // the signature screen's continue has the focus at once
        {"shutterBtn", 2}, // the picker: Tab past its cancel button at most
        {"confirmBtn", 0}, // the recorder guide
        {"startBtn", 1},   // the recorder: the start waits for a well-placed face, so the focus
                           // first lands on the close button, one Tab away
        {"dialogBtn", 0},  // liveness confirmed
        {"dialogBtn", 0},  // identity confirmed
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        int tabs = -1;
        ASSERT_TRUE(press(QString::fromLatin1(step.button), &tabs)) << "not reachable by Tab";
        EXPECT_LE(tabs, step.maxTabs);
        if (QLatin1String(step.button) == QLatin1String("startBtn")) {
            spin(1500ms); // the recording
        }
    }
    waitForExit();
    expectOneExit(QStringLiteral("succeed"));
}

TEST_F(KeyboardOnly, ShiftTabWalksBackTheWayTabCame)
{
    start();
    QWidget *confirm = waitForWidget(QStringLiteral("confirmBtn"), 15s);
    ASSERT_TRUE(confirm);
    spin(100ms);
    ASSERT_EQ(focused(), confirm);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QWidget *next = focused();
    ASSERT_NE(next, confirm);
    EXPECT_EQ(next->objectName(), QStringLiteral("closeBtn"));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), confirm);
}

// What Escape stands for on each screen, alert and dialog, and what follows: on a screen it is the
// close button (the run ends with one cancel); on an alert or a dialog it is the one button there
// is, as on a message box with one button. Each row brings the place up the way a person would
// meet it (a screen of a signed-in run is shown on its own where what precedes it does not
// matter), presses Escape wherever the focus is, and checks the outcome, or what shows next where
// the run goes on.
struct EscapeRow {
    const char *name;
    // Sets the server and the network up, starts, and brings the place up; false when it never came.
    std::function<bool(KeyboardOnly &)> reach;
    // The host's one call ("" while the run goes on), and for a failure its code.
    const char *exit = "";
    std::optional<Error::Code> code;
    // Where the run goes on: what comes next.
    std::function<bool(KeyboardOnly &)> then;
};

void PrintTo(const EscapeRow &row, std::ostream *os)
{
    *os << row.name;
}

class EscapeKey : public KeyboardOnly, public ::testing::WithParamInterface<EscapeRow> {};

namespace keys {

bool at(KeyboardOnly &t, const char *name, std::chrono::milliseconds timeout = 20s)
{
    return t.waitForWidget(QString::fromLatin1(name), timeout) != nullptr;
}
bool on(KeyboardOnly &t, const char *screen, std::chrono::milliseconds timeout = 20s)
{
    return waitUntil([&] { return t.topScreenType() == QLatin1String(screen); }, timeout);
}
// The message of the alert on top, or the title of the dialog on top, as the person read it.
bool noteAlert(KeyboardOnly &t, const char *button)
{
    if (!at(t, button))
        return false;
    t.shown = t.textOf(QStringLiteral("msgLbl"));
    return !t.shown.isEmpty();
}
bool noteDialog(KeyboardOnly &t)
{
    QWidget *button = t.waitForWidget(QStringLiteral("dialogBtn"), 20s);
    auto *dialog = button ? qobject_cast<DialogView *>(button->parentWidget()) : nullptr;
    if (dialog)
        t.shown = dialog->titleLbl()->text();
    return dialog != nullptr;
}
bool backOnline(KeyboardOnly &t, const char *button)
{
    if (!at(t, button))
        return false;
    NetworkReachabilityManager::simulateReachable(std::nullopt);
    return true;
}
} // namespace keys

const QByteArray confirmed = R"({"status": 200, "message": "ok"})";

const EscapeRow escapeRows[] = {
    // Screens: the close button.
    {"RegistrationScreen",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 3000;
         t.start();
         return keys::at(t, "cencelBtn");
     },
     "cancel",
     {},
     {}},
    {"SignatureScreen", [](KeyboardOnly &t) { return t.start(), keys::at(t, "confirmBtn", 15s); }, "cancel", {}, {}},
    {"RecorderGuideScreen",
     [](KeyboardOnly &t) {
         t.start();
         return t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("shutterBtn"))
                && keys::on(t, "RecorderGuideVC") && keys::at(t, "confirmBtn");
     },
     "cancel",
     {},
     {}},
    {"RecorderScreen",
     [](KeyboardOnly &t) { return t.showSignedIn<RecorderRouter>() && keys::at(t, "closeBtn"); },
     "cancel",
     {},
     {}},
    {"LivenessScreenWhileTheServerChecks",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.delaysMs[QStringLiteral("/livenessCheck")] = 4000;
         return t.showSignedIn<LivenessRouter>() && keys::at(t, "closeBtn");
     },
     "cancel",
     {},
     {}},
    {"IdentifyScreenWhileTheServerIdentifies",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.delaysMs[QStringLiteral("/identify")] = 4000;
         return t.showSignedIn<IdentifyRouter>() && keys::at(t, "closeBtn");
     },
     "cancel",
     {},
     {}},
    // The picker: its cancel; the signature screen stays.
    {"PhotoPicker",
     [](KeyboardOnly &t) {
         t.start();
         return t.press(QStringLiteral("confirmBtn")) && keys::on(t, "ImagePickerController")
                && keys::at(t, "shutterBtn");
     },
     "",
     {},
     [](KeyboardOnly &t) {
         QWidget *confirm = t.waitForWidget(QStringLiteral("confirmBtn"));
         return keys::on(t, "SignatureVC") && confirm && waitUntil([&] { return t.focused() == confirm; });
     }},
    // The out-of-service screen has no close button: its return.
    {"OutOfServiceScreen",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.outOfService = true;
         t.start();
         if (!keys::at(t, "returnBtn"))
             return false;
         t.shown = t.textOf(QStringLiteral("textLbl"));
         return !t.shown.isEmpty();
     },
     "fail",
     Error::Code::OutOfService,
     {}},

    // Alerts: their one button.
    {"RegistrationErrorAlert",
     [](KeyboardOnly &t) {
         t.start(UserInfo{QStringLiteral("0012345678"), QStringLiteral("1A23B456")});
         return keys::noteAlert(t, "returnBtn");
     },
     "fail",
     Error::Code::InvalidIdentity,
     {}},
    {"RegistrationNetworkAlert",
     [](KeyboardOnly &t) {
         NetworkReachabilityManager::simulateReachable(false);
         t.start();
         return keys::noteAlert(t, "retryBtn") && keys::backOnline(t, "retryBtn");
     },
     "fail",
     Error::Code::NoNetwork,
     {}},
    {"SignatureErrorAlert",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.http500Paths = {QStringLiteral("/file/uploadSignature")};
         t.start();
         return t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("shutterBtn")) && keys::at(t, "okBtn");
     },
     "",
     {},
     [](KeyboardOnly &t) { return keys::on(t, "SignatureVC") && keys::at(t, "confirmBtn"); }},
    {"SignatureNetworkAlert",
     [](KeyboardOnly &t) {
         t.start();
         if (!(t.press(QStringLiteral("confirmBtn")) && keys::at(t, "shutterBtn")))
             return false;
         NetworkReachabilityManager::simulateReachable(false);
         return t.press(QStringLiteral("shutterBtn")) && keys::backOnline(t, "retryBtn");
     },
     "",
     {},
     [](KeyboardOnly &t) { return keys::on(t, "SignatureVC") && keys::at(t, "confirmBtn"); }},
    {"RecorderErrorAlert",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.http500Paths = {QStringLiteral("/link/liveness")};
         return t.showSignedIn<RecorderRouter>() && t.press(QStringLiteral("startBtn")) && keys::at(t, "okBtn");
     },
     "",
     {},
     // The preview runs again: the start takes a new recording.
     [](KeyboardOnly &t) { return keys::on(t, "RecorderVC") && keys::at(t, "startBtn", 20s); }},
    {"RecorderNetworkAlert",
     [](KeyboardOnly &t) {
         t.script(QStringLiteral("/livenessCheck"), confirmed);
         if (!(t.showSignedIn<RecorderRouter>() && keys::at(t, "startBtn")))
             return false;
         NetworkReachabilityManager::simulateReachable(false);
         return t.press(QStringLiteral("startBtn")) && keys::backOnline(t, "retryBtn");
     },
     "",
     {},
     // The clip goes out; the liveness screen follows.
     [](KeyboardOnly &t) { return keys::on(t, "LivenessVC", 30s) && keys::at(t, "dialogBtn", 30s); }},
    {"LivenessNetworkAlert",
     [](KeyboardOnly &t) {
         t.script(QStringLiteral("/livenessCheck"), confirmed);
         NetworkReachabilityManager::simulateReachable(false);
         return t.showSignedIn<LivenessRouter>() && keys::backOnline(t, "retryBtn");
     },
     "",
     {},
     [](KeyboardOnly &t) { return keys::on(t, "LivenessVC") && keys::at(t, "dialogBtn"); }},
    {"IdentifyNetworkAlert",
     [](KeyboardOnly &t) {
         t.script(QStringLiteral("/identify"), confirmed);
         NetworkReachabilityManager::simulateReachable(false);
         return t.showSignedIn<IdentifyRouter>() && keys::backOnline(t, "retryBtn");
     },
     "",
     {},
     [](KeyboardOnly &t) { return keys::on(t, "IdentifyVC") && keys::at(t, "dialogBtn"); }},

    // Dialogs: their one button.
    {"LivenessSuccessDialog",
     [](KeyboardOnly &t) {
         t.script(QStringLiteral("/livenessCheck"), confirmed);
         return t.showSignedIn<LivenessRouter>() && keys::at(t, "dialogBtn");
     },
     "",
     {},
     // Keep going: the identification.
     [](KeyboardOnly &t) { return keys::on(t, "IdentifyVC"); }},
    {"LivenessErrorDialog",
     [](KeyboardOnly &t) {
         t.server().settings().scenarios.livenessFailures = 1;
         return t.showSignedIn<RecorderRouter>() && t.press(QStringLiteral("startBtn"))
                && keys::on(t, "LivenessVC", 30s) && keys::at(t, "dialogBtn", 30s);
     },
     "",
     {},
     // Retry: back to the recorder, to record anew.
     [](KeyboardOnly &t) { return keys::on(t, "RecorderVC") && keys::at(t, "startBtn", 20s); }},
    {"IdentifySuccessDialog",
     [](KeyboardOnly &t) {
         t.script(QStringLiteral("/identify"), confirmed);
         return t.showSignedIn<IdentifyRouter>() && keys::at(t, "dialogBtn");
     },
     "succeed",
     {},
     {}},
    {"IdentifyErrorDialog",
     // Without a confirmed liveness the server refuses to identify.
     [](KeyboardOnly &t) { return t.showSignedIn<IdentifyRouter>() && keys::noteDialog(t); },
     "fail",
     {},
     {}},
};

TEST_P(EscapeKey, DoesWhatItStandsFor)
{
    const EscapeRow &row = GetParam();
    ASSERT_TRUE(row.reach(*this)) << "never came up";
    spin(150ms);
    escape();
    if (*row.exit) {
        waitForExit(1000ms);
        expectOneExit(QString::fromLatin1(row.exit), shown);
        if (row.code && !delegate->calls.isEmpty()) {
            EXPECT_EQ(int(delegate->calls.first().code), int(*row.code));
        }
    } else {
        EXPECT_TRUE(row.then(*this)) << "what follows never came; on top: " << topScreenType().toStdString();
        spin(300ms);
        EXPECT_TRUE(delegate->calls.isEmpty()) << delegate->calls.first().operation.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EachPlace, EscapeKey, ::testing::ValuesIn(escapeRows),
                         [](const auto &info) { return std::string(info.param.name); });

// While an alert or the out-of-service screen is on top, Tab and Shift+Tab go round its controls
// and never reach those of the registration screen beneath (its cancel, under the out-of-service
// screen, ended only the overlay with a cancel while the run went on), nor the host's own widgets.
// A host that takes the focus meanwhile sees it brought back, its own Escape shortcut stays quiet
// while Escape answers the screen on top, and once the run is over the host's field has the focus
// again.
struct ContainmentRow {
    const char *name;
    std::function<void(KeyboardOnly &)> arrange;
    UserInfo user;
    QSet<QString> topControls; // what Tab goes round on top
    const char *exit;
};

void PrintTo(const ContainmentRow &row, std::ostream *os)
{
    *os << row.name;
}

class FocusContainment : public KeyboardOnly, public ::testing::WithParamInterface<ContainmentRow> {};

TEST_P(FocusContainment, TabGoesRoundTheTopScreenOnly)
{
    const ContainmentRow &row = GetParam();
    auto *hostField = new QLineEdit(host.get());
    hostField->setObjectName(QStringLiteral("hostField"));
    auto *hostButton = new QPushButton(QStringLiteral("Host"), host.get());
    hostButton->setObjectName(QStringLiteral("hostButton"));
    hostButton->move(0, 40);
    hostField->show();
    hostButton->show();
    // The host's own Escape, for its window: the SDK's screen on top answers Escape instead.
    int hostEscapes = 0;
    auto *hostEscape = new QShortcut(QKeySequence(Qt::Key_Escape), host.get());
    QObject::connect(hostEscape, &QShortcut::activated, host.get(), [&hostEscapes] { ++hostEscapes; });
    hostField->setFocus();
    ASSERT_EQ(focused(), hostField);

    row.arrange(*this);
    start(row.user);
    ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn"), 20s));
    spin(150ms);
    ScreenStack *window = host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(window);
    ViewController *top = window->topViewController();
    QWidget *topView = top->view();
    // The registration screen beneath has controls in view and in use, which Tab would reach.
    ASSERT_TRUE(top->presentingViewController());
    const auto beneath = top->presentingViewController()->view()->findChildren<QWidget *>();
    ASSERT_TRUE(std::any_of(beneath.begin(), beneath.end(), [](QWidget *w) { return FocusScope::takesTab(w); }));

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        QSet<QString> visited;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(focused() ? focused() : host.get(), key);
            QWidget *now = focused();
            ASSERT_TRUE(now && topView->isAncestorOf(now))
                << "Tab reached " << (now ? now->objectName().toStdString() : "nothing");
            visited.insert(now->objectName());
        }
        EXPECT_EQ(visited, row.topControls);
    }

    // The host's code takes the focus: it comes back to the screen on top.
    hostField->setFocus();
    ASSERT_TRUE(focused() && topView->isAncestorOf(focused()));

    // Escape is the return there.
    escape();
    waitForExit(1000ms);
    ASSERT_EQ(delegate->calls.size(), 1);
    EXPECT_EQ(delegate->calls.first().operation, QString::fromLatin1(row.exit));
    EXPECT_EQ(hostEscapes, 0);
    EXPECT_EQ(focused(), hostField);
}

const ContainmentRow containmentRows[] = {
    {"UnderAnAlert",
     [](KeyboardOnly &) {},
     UserInfo{QStringLiteral("0012345678"), QStringLiteral("1A23B456")},
     {QStringLiteral("returnBtn"), QStringLiteral("closeBtn")},
     "fail"},
    {"UnderTheOutOfServiceScreen",
     [](KeyboardOnly &t) { t.server().settings().scenarios.outOfService = true; },
     UserInfo{QStringLiteral("0012345679"), QStringLiteral("1A23B456")},
     {QStringLiteral("returnBtn")},
     "fail"},
};

INSTANTIATE_TEST_SUITE_P(EachCover, FocusContainment, ::testing::ValuesIn(containmentRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo::test
