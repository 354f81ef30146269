// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "flow/liveness/LivenessInteractor.h"
#include "ui/presentation/Button.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace kelvo::test {
namespace {

// A person with a keyboard and no pointer: Tab and Shift+Tab to move, Enter or Space to press,
// Escape to leave. Against the development server and the virtual camera.
class KeyboardOnly : public FlowTest {
public:
    using FlowTest::server;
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

// Escape on each screen does what its close button does: the run ends with one cancel (the
// out-of-service screen, which has no close button, goes back with its failure; the picker
// closes and leaves the signature screen).
TEST_F(KeyboardOnly, EscapeOnEveryScreenEndsTheRunOnce)
{
    struct Case {
        const char *name;
        std::function<void(KeyboardOnly &)> arrange;
        UserInfo user;
        std::function<bool(KeyboardOnly &)> reach;
        const char *operation;
    };
    const auto at = [](const char *widget) {
        return [widget](KeyboardOnly &t) { return t.waitForWidget(QString::fromLatin1(widget), 20s) != nullptr; };
    };
    const auto screen = [](const char *type) {
        return [type](KeyboardOnly &t) {
            return waitUntil([&] { return t.topScreenType() == QLatin1String(type); }, 30s);
        };
    };
    const Case cases[] = {
        {"registration, while registering",
         [](KeyboardOnly &t) { t.server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 3000; },
         validUser(), at("cencelBtn"), "cancel"},
        {"invalid national code alert", {}, UserInfo{"0012345678", "1A23B456"}, at("returnBtn"), "cancel"},
        {"out of service", [](KeyboardOnly &t) { t.server().settings().scenarios.outOfService = true; }, validUser(),
         at("OutOfServiceVC"), "fail"},
        {"signature", {}, validUser(), at("confirmBtn"), "cancel"},
        {"recorder guide", {}, validUser(),
         [](KeyboardOnly &t) {
             return t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("shutterBtn"))
                    && waitUntil([&] { return t.topScreenType() == QLatin1String("RecorderGuideVC"); }, 20s)
                    && t.waitForWidget(QStringLiteral("confirmBtn"));
         },
         "cancel"},
        {"recorder", {}, validUser(),
         [](KeyboardOnly &t) {
             return t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("shutterBtn"))
                    && t.press(QStringLiteral("confirmBtn")) && t.waitForWidget(QStringLiteral("startBtn"), 20s);
         },
         "cancel"},
        {"liveness, while the server checks",
         [](KeyboardOnly &t) { t.server().settings().scenarios.delaysMs[QStringLiteral("/livenessCheck")] = 4000; },
         validUser(),
         [screen](KeyboardOnly &t) {
             return t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("shutterBtn"))
                    && t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("startBtn"))
                    && screen("LivenessVC")(t);
         },
         "cancel"},
        {"identify dialog", {}, validUser(),
         [](KeyboardOnly &t) {
             if (!(t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("shutterBtn"))
                   && t.press(QStringLiteral("confirmBtn")) && t.press(QStringLiteral("startBtn"))))
                 return false;
             spin(1500ms);
             return t.press(QStringLiteral("dialogBtn"), nullptr, 30s)
                    && waitUntil([&] { return t.topScreenType() == QLatin1String("IdentifyVC"); }, 30s)
                    && t.waitForWidget(QStringLiteral("dialogBtn"), 30s);
         },
         "cancel"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        if (test.arrange)
            test.arrange(*this);
        start(test.user);
        ASSERT_TRUE(test.reach(*this));
        spin(150ms);
        escape();
        waitForExit(2500ms);
        expectOneExit(QString::fromLatin1(test.operation),
                      QLatin1String(test.operation) == QLatin1String("fail")
                          ? devserver::Scenarios().outOfServiceMessage
                          : QString());
        TearDown();
    }
}

TEST_F(KeyboardOnly, EscapeClosesThePickerAndLeavesTheSignatureScreen)
{
    start();
    ASSERT_TRUE(press(QStringLiteral("confirmBtn")));
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("ImagePickerController"); }, 15s));
    ASSERT_TRUE(waitForWidget(QStringLiteral("shutterBtn"), 15s));
    spin(150ms);
    escape();
    ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("SignatureVC"); }));
    spin(500ms);
    EXPECT_TRUE(delegate->calls.isEmpty());
    // The focus is back on the screen, and a second Escape leaves the run.
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn")));
    escape();
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
}

} // namespace
} // namespace kelvo::test
