// SPDX-License-Identifier: Apache-2.0
#include "RecordingDelegate.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/base/MainVC.h"
#include "ui/base/StoryboardInstantiable.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

class Presentation : public ::testing::Test {
protected:
    void SetUp() override { ViewController::setTransitionDuration(40); }
    // Each test gets a fresh fixture, so the journal and host window never carry over. Tear-down
    // also undoes the process-wide state a test may change: the transition duration and the shared
    // listener's delegate.
    void TearDown() override
    {
        // The duration is a static setting shared by the process, so it goes back to 250 ms here;
        // otherwise every later test would still see the 40 ms set in SetUp.
        ViewController::setTransitionDuration(250);
        // Completions still queued belong to this test, not to the next one.
        spin(std::chrono::milliseconds(20));
        // The listener is shared by the whole process. Dropping its delegate here means a
        // RecordingDelegate installed by one test cannot receive calls made by the next.
        AuthenticatorListener::sharedInstance().delegate.reset();
    }

    // Presents and waits for the completion.
    void presentAndWait(ViewController *from, ViewController *screen, bool animated)
    {
        // done lives on this stack frame and the completion captures it by reference, so the wait
        // below must finish before the helper returns.
        bool done = false;
        from->present(screen, animated, [&done] { done = true; });
        // A failing ASSERT in a void helper returns from the helper only. The calling test then
        // carries on with a screen that may not be presented.
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Lifecycle lines appended in call order by each JournalScreen, such as "first load" or "first
    // willAppear". Tests compare the whole list, so order matters.
    QStringList journal;
    // Provides the window and its root view controller that screens are presented from. A new one
    // is built for every test.
    HostWindow host;
};

TEST_F(Presentation, PresentRunsTheHooksInOrderAndTheCompletionAfterTheTransition)
{
    // The same checks run once without animation and once with it, so both paths must give the
    // same hook order and the same deferred completion.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        journal.clear();
        ViewController *root = host.window->rootViewController();
        // QPointer turns null once the stack deletes the screen, so the test can watch the
        // deletion without touching a dangling pointer.
        QPointer<JournalScreen> first = new JournalScreen(QStringLiteral("first"), &journal);
        bool done = false;
        root->present(first, animated, [&] {
            journal.append(QStringLiteral("completion"));
            done = true;
        });
        // Linked at once; the completion never runs inside the call.
        EXPECT_EQ(root->presentedViewController(), first);
        EXPECT_EQ(first->presentingViewController(), root);
        // Even with animated false, present only links the screens. The completion waits for the
        // event loop, so done is still false here.
        EXPECT_FALSE(done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The completion comes last, after didAppear, so code in a completion can rely on the
        // screen having fully appeared.
        EXPECT_EQ(journal, (QStringList{"first load", "first willAppear", "first didAppear", "completion"}));
        // The presented screen's view is sized to the whole of the window's view.
        EXPECT_EQ(first->view()->geometry(), host.window->view()->rect());
        EXPECT_TRUE(first->view()->isVisible());
        // topViewController follows the chain of presented screens to the newest one.
        EXPECT_EQ(host.window->topViewController(), first);

        journal.clear();
        done = false;
        first->dismiss(animated, [&] {
            journal.append(QStringLiteral("completion"));
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(journal, (QStringList{"first willDisappear", "first didDisappear", "completion"}));
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // The stack owned the dismissed screen: it is gone once the loop has run.
        EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
    }
}

TEST_F(Presentation, DismissingAMiddleScreenRemovesEverythingAboveIt)
{
    ViewController *root = host.window->rootViewController();
    // a is a plain pointer because it survives the dismissal. b and c are watched with QPointer
    // because they are deleted.
    auto *a = new JournalScreen(QStringLiteral("a"), &journal);
    QPointer<JournalScreen> b = new JournalScreen(QStringLiteral("b"), &journal);
    QPointer<JournalScreen> c = new JournalScreen(QStringLiteral("c"), &journal);
    presentAndWait(root, a, false);
    presentAndWait(a, b, false);
    // Only the last step is animated, so the stack holds a mix of animated and non-animated
    // presentations before the dismissal.
    presentAndWait(b, c, true);
    EXPECT_EQ(host.window->topViewController(), c);

    journal.clear();
    bool done = false;
    a->dismiss(true, [&] { done = true; }); // a presents b: b and c go, a stays
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Each leaving screen gets willDisappear before a gets willAppear. The didDisappear lines then
    // come in the same b-then-c order, and a's didAppear comes last. So b and c leave in a single
    // step, not one after the other.
    EXPECT_EQ(journal, (QStringList{"b willDisappear", "c willDisappear", "a willAppear", "b didDisappear",
                                    "c didDisappear", "a didAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(host.window->topViewController(), a);
    // The stack owned b and c. They are deleted later from the event loop, so the test waits for
    // both pointers to clear instead of checking at once.
    EXPECT_TRUE(waitUntil([&] { return b.isNull() && c.isNull(); }));
}

TEST_F(Presentation, PresentationStylesDecideWhatStaysVisibleBelow)
{
    struct Case {
        ModalPresentationStyle style;
        bool belowVisible;
    };
    // Of the three styles, only fullScreen hides the presenting screen's view. Both "over" styles
    // leave it visible underneath.
    for (const Case &test :
         {Case{ModalPresentationStyle::fullScreen, false}, Case{ModalPresentationStyle::overFullScreen, true},
          Case{ModalPresentationStyle::overCurrentContext, true}}) {
        // The enum is cast to int so SCOPED_TRACE can print it.
        SCOPED_TRACE(int(test.style));
        ViewController *root = host.window->rootViewController();
        auto *base = new JournalScreen(QStringLiteral("base"), &journal);
        // A new base is presented each round. This works only because the end of the previous
        // round dismissed everything above root.
        presentAndWait(root, base, false);
        auto *over = new JournalScreen(QStringLiteral("over"), &journal);
        over->setModalPresentationStyle(test.style);
        presentAndWait(base, over, true);
        EXPECT_EQ(base->view()->isVisible(), test.belowVisible);
        EXPECT_TRUE(over->view()->isVisible());

        bool done = false;
        over->dismiss(false, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Once over is gone, base is visible again, including after fullScreen had hidden it.
        EXPECT_TRUE(base->view()->isVisible());
        done = false;
        // Calling dismiss on root removes base. Root then presents nothing again; otherwise the
        // next round's present would be refused, because root would already be presenting.
        root->dismiss(false, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
}

TEST_F(Presentation, RefusedPresentationsLeaveTheStackAsItWasAndFreeWhatNobodyOwns)
{
    ViewController *root = host.window->rootViewController();
    auto *shown = new JournalScreen(QStringLiteral("shown"), &journal);
    presentAndWait(root, shown, false);

    bool called = false;
    // Already presenting: the refused screen belongs to nobody and goes.
    QPointer<ViewController> second = new JournalScreen(QStringLiteral("second"), &journal);
    // Root already presents shown, so this second presentation is refused. Its completion never
    // runs.
    root->present(second, false, [&] { called = true; });
    // Not in a window: likewise.
    JournalScreen loose(QStringLiteral("loose"), &journal);
    QPointer<ViewController> third = new JournalScreen(QStringLiteral("third"), &journal);
    loose.present(third, false, [&] { called = true; });
    // A screen someone else owns stays with its owner.
    QObject owner;
    QPointer<ViewController> owned = new JournalScreen(QStringLiteral("owned"), &journal);
    // The parent is set before present, so the refusal finds an owner and leaves the screen alone.
    owned->setParent(&owner);
    loose.present(owned, false, [&] { called = true; });
    // A screen presented elsewhere stays where it is.
    auto *other = new JournalScreen(QStringLiteral("other"), &journal);
    // shown is already presented by root, so other cannot take it. other itself never enters any
    // stack.
    other->present(shown, false, [&] { called = true; });
    // Still usable until control returns to the event loop.
    ASSERT_TRUE(second && third);
    // Turns the event loop so that deferred deletions and any wrongly queued completions get their
    // chance to run before the checks.
    spin(std::chrono::milliseconds(50));

    // None of the four refused presentations runs its completion.
    EXPECT_FALSE(called);
    EXPECT_EQ(root->presentedViewController(), shown);
    EXPECT_EQ(shown->presentingViewController(), root);
    EXPECT_EQ(loose.presentedViewController(), nullptr);
    // Only the two screens that had no owner are freed. The owned screen is checked next and keeps
    // its parent.
    EXPECT_TRUE(waitUntil([&] { return second.isNull() && third.isNull(); }));
    ASSERT_FALSE(owned.isNull());
    EXPECT_EQ(owned->parent(), &owner);
    EXPECT_EQ(owned->presentingViewController(), nullptr);
    // other was never in a stack, so nothing else deletes it.
    delete other;
}

TEST_F(Presentation, DismissingWhileTheScreenIsStillSlidingInFinishesBothInOrder)
{
    ViewController *root = host.window->rootViewController();
    auto *screen = new JournalScreen(QStringLiteral("screen"), &journal);
    QStringList completions;
    // The dismiss is issued while the presentation is still pending. The completions must still
    // run in call order: "present", then "dismiss".
    root->present(screen, true, [&] { completions.append(QStringLiteral("present")); });
    // dismiss is called on the presenter here, and it removes what root presents, just as
    // a->dismiss removed b and c above.
    root->dismiss(true, [&] { completions.append(QStringLiteral("dismiss")); });
    ASSERT_TRUE(waitUntil([&] { return completions.size() == 2; }));
    EXPECT_EQ(completions, (QStringList{"present", "dismiss"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(Presentation, WholeStackDismissal)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // The delegate is installed only to show that dismissWholeStack never reports to the host; its
    // call list is still empty at the end.
    AuthenticatorListener::sharedInstance().delegate = delegate;

    // In a window with a root: every screen above the root goes, then the completion runs.
    ViewController *root = host.window->rootViewController();
    auto *a = new MainVC;
    auto *b = new MainVC;
    presentAndWait(root, a, false);
    presentAndWait(a, b, false);
    bool done = false;
    // Called from the top screen, it clears every screen above root, then runs the completion.
    dismissWholeStack(b, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // A screen in no window, or no screen: nothing is dismissed and nobody is called.
    JournalScreen loose(QStringLiteral("loose"), &journal);
    bool called = false;
    dismissWholeStack(&loose, [&] { called = true; });
    dismissWholeStack(nullptr, [&] { called = true; });
    spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    // The check covers the successful whole-stack dismissal as well as the two that did nothing.
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(Presentation, WindowWithoutRootDismissesNothing)
{
    auto *screen = new MainVC;
    presentAndWait(host.window->rootViewController(), screen, false);
    QPointer<MainVC> guard(screen);
    // The window loses its root: the screens it presented go with it, and a close finds nothing.
    host.window->setRootViewController(nullptr);
    EXPECT_TRUE(guard.isNull());
    MainVC orphan;
    bool called = false;
    // orphan was never presented, so there is no window stack to clear and the completion is never
    // called.
    dismissWholeStack(&orphan, [&] { called = true; });
    spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    // With no root, the window's view is hidden.
    EXPECT_FALSE(host.window->view()->isVisible());
}

TEST_F(Presentation, CloseButtonLeavesTheFlowAndTellsTheHostItCancelled)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    AuthenticatorListener::sharedInstance().delegate = delegate;
    ViewController *root = host.window->rootViewController();
    auto *first = new MainVC;
    auto *second = new MainVC;
    // The button is fetched before any content is added, so the checks below show it stays on top
    // of children added later.
    Button *close = second->closeBtn();
    // Content the screen adds after its button was made still ends up below the button.
    auto *content = new QWidget(second->view());
    content->setGeometry(second->view()->rect());
    presentAndWait(root, first, false);
    presentAndWait(first, second, false);
    // Qt keeps a widget's children in stacking order, so the last direct child is the one drawn on
    // top.
    const QList<QWidget *> stacking = second->view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(stacking.last(), close);
    EXPECT_LT(stacking.indexOf(content), stacking.indexOf(close));

    // The title wraps the localized "back to app" text as "< " + text + " >".
    EXPECT_EQ(close->currentTitle(),
              QStringLiteral("< ") + LocalizeStrings::CommonStrings::backToApp() + QStringLiteral(" >"));
    // Either the bold flag or a weight above Normal counts as bold.
    EXPECT_TRUE(close->font().bold() || close->font().weight() > QFont::Normal);
    // Inset four margins from the top and the leading (right, in right-to-left) edge.
    const int inset = int(4 * LayoutConstant::defaultMargin);
    EXPECT_EQ(close->y(), inset);
    if (close->layoutDirection() == Qt::RightToLeft)
        EXPECT_EQ(second->view()->width() - close->geometry().right() - 1, inset);
    else
        EXPECT_EQ(close->x(), inset);

    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !delegate->calls.isEmpty(); }));
    // The click produces exactly one host call, "cancel".
    EXPECT_EQ(delegate->operations(), QStringList{"cancel"});
    EXPECT_EQ(root->presentedViewController(), nullptr); // gone before the host heard of it
}

TEST_F(Presentation, ReleasedDelegateIsSkippedButTheScreensStillClose)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    AuthenticatorListener::sharedInstance().delegate = delegate;
    // The listener does not keep the delegate alive. Once this only owner is reset, there is no
    // delegate left to call.
    delegate.reset();
    ViewController *root = host.window->rootViewController();
    auto *screen = new MainVC;
    presentAndWait(root, screen, false);
    // backToApp is invoked directly, without the button.
    screen->backToApp();
    ASSERT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
    spin(std::chrono::milliseconds(20)); // the completion that would have called it has run
    // withDelegate returns false when there is no live delegate, so the callback is never entered.
    EXPECT_FALSE(AuthenticatorListener::sharedInstance().withDelegate([](AuthenticatorDelegate &) {}));
}

TEST_F(Presentation, FlowScreensArePortraitOnlyAndTheWindowAnswersForItsTopScreen)
{
    MainVC screen;
    EXPECT_FALSE(screen.shouldAutorotate());
    // The raw mask is compared as a number here. The next check turns the same value into Qt's
    // portrait-only set.
    EXPECT_EQ(screen.supportedInterfaceOrientations(), 2);
    EXPECT_EQ(int(screen.preferredInterfaceOrientationForPresentation()), 1);
    EXPECT_EQ(toScreenOrientations(screen.supportedInterfaceOrientations()),
              Qt::ScreenOrientations(Qt::PortraitOrientation));

    // The window reports its host content before anything is presented, then takes its answers
    // from the top presented screen.
    EXPECT_TRUE(host.window->shouldAutorotate()); // the host's own content
    presentAndWait(host.window->rootViewController(), new MainVC, false);
    EXPECT_FALSE(host.window->shouldAutorotate());
    EXPECT_EQ(host.window->supportedInterfaceOrientations(), InterfaceOrientationMask::portrait);
}

TEST_F(Presentation, ALanguageSwitchWithARootScreenMakesItTheWindowsRoot)
{
    host.host->activateWindow();
    // The switch is made with the host as the active window. keyWindow is then expected to be this
    // host's window.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.host.get(); }));
    QPointer<MainVC> screen = new MainVC;
    // The screen is not in any window yet. Passing its view as the root makes it the root of the
    // key window.
    LanguageManager::shared().setLanguage(Languages::fa, screen->view());
    EXPECT_EQ(ScreenStack::keyWindow(), host.window);
    EXPECT_EQ(host.window->rootViewController(), screen);
    EXPECT_EQ(screen->window(), host.window);
    EXPECT_TRUE(host.window->view()->isVisible());
}

// A plain screen of a different type, registered as the storyboard's initial screen.
class OtherScreen : public ViewController {
    Q_OBJECT
};

// A screen whose storyboard identifier each case can change through the static below.
class WantedScreen : public ViewController, public StoryboardInstantiable<WantedScreen> {
    Q_OBJECT
public:
    static QString storyboardName() { return QStringLiteral("Test"); }
    // An inline static, so each case can set or clear it before calling instantiate.
    static inline std::optional<QString> identifier;
    static std::optional<QString> storyboardIdentifier() { return identifier; }
};

TEST(Storyboard, InstantiateReturnsOnlyTheAdoptingType)
{
    // The "Test" storyboard maps "initial" to an OtherScreen and "wanted" to a WantedScreen.
    // "initial" is used when no identifier is given.
    Storyboard::registerStoryboard(QStringLiteral("Test"), mainBundle, QStringLiteral("initial"),
                                   {{QStringLiteral("initial"), [] { return new OtherScreen; }},
                                    {QStringLiteral("wanted"), [] { return new WantedScreen; }}});
    WantedScreen::identifier = QStringLiteral("wanted");
    // The unique_ptr owns the result, so the screen is freed at the end of the test.
    std::unique_ptr<WantedScreen> byIdentifier(WantedScreen::instantiate());
    EXPECT_NE(byIdentifier, nullptr);
    // No identifier: the initial screen is of another type, so nothing.
    WantedScreen::identifier.reset();
    // Without an identifier, the factory builds the initial OtherScreen, which is not a
    // WantedScreen, so instantiate returns nullptr.
    EXPECT_EQ(WantedScreen::instantiate(), nullptr);
}

} // namespace
} // namespace kelvo::test

#include "PresentationTest.moc"
