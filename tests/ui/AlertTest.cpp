// SPDX-License-Identifier: Apache-2.0
#include "RecordingDelegate.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/alert/OutOfServiceVC.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// Fixture that puts a plain ViewController on the host window's root, so each test presents its
// alert from a screen that is already up, with settings kept in a sandbox for the test's lifetime.
class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short transitions let presentation and dismissal finish well inside waitUntil; TearDown
        // puts 250 back so later suites see the usual duration.
        ViewController::setTransitionDuration(40);
        ThemeManager::sharedInstance().apply(LightTheme());
        auto *base = new ViewController;
        bool done = false;
        // The completion flag is polled rather than assumed set when present returns, and the
        // assertion stops SetUp if the base screen never appears.
        host.window->rootViewController()->present(base, false, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Held in a QPointer so a test can check whether presenting and dismissing an alert
        // destroyed the base screen.
        screen = base;
    }
    void TearDown() override
    {
        ViewController::setTransitionDuration(250);
        // Lets this test's queued completions run before the duration is restored and the delegate
        // cleared, so none of them fires during the next test.
        spin(std::chrono::milliseconds(20)); // completions still queued belong to this test
        // Drops any delegate a test installed, as the out-of-service test does, so the shared
        // listener does not keep reporting to its recorder.
        AuthenticatorListener::sharedInstance().delegate.reset();
    }

    // Presents animated over screen and waits for the completion; an ASSERT in a void helper only
    // leaves the helper, so the calling test goes on after a timeout.
    void presentAndWait(ViewController *alert)
    {
        bool done = false;
        screen->present(alert, true, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Button list in stack order; qobject_cast gives null for any arranged subview that is not an
    // AlertActionButton, and those nulls stay in the list.
    static QList<AlertActionButton *> buttons(const AlertVC *alert)
    {
        QList<AlertActionButton *> found;
        for (QWidget *view : alert->stackVw->arrangedSubviews())
            found.append(qobject_cast<AlertActionButton *>(view));
        return found;
    }

    SettingsSandbox settings;
    HostWindow host;
    QPointer<ViewController> screen;
};

TEST_F(Alerts, ButtonsFollowTheOrderOfTheActionsAddedBeforeTheAlertLoaded)
{
    auto *alert = new AlertVC(QStringLiteral("Title"), QStringLiteral("Message"), Style::info());
    alert->add(AlertAction(QStringLiteral("first")));
    alert->add(AlertAction(QStringLiteral("second")));
    alert->add(AlertAction(QStringLiteral("third")));
    presentAndWait(alert);
    // Added after the alert's view loaded, so no button is made for it and the expected titles
    // stop at "third".
    alert->add(AlertAction(QStringLiteral("too late")));

    QStringList titles;
    for (AlertActionButton *button : buttons(alert))
        titles.append(button->currentTitle());
    EXPECT_EQ(titles, (QStringList{"first", "second", "third"}));
    EXPECT_EQ(alert->titleLbl->text(), QStringLiteral("Title"));
    EXPECT_EQ(alert->msgLbl->text(), QStringLiteral("Message"));
    // Masks the alignment so the check holds whatever vertical flag is combined with the
    // horizontal centring.
    EXPECT_EQ(alert->titleLbl->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(alert->cntView->cornerRadius(), LayoutConstant::cornerRadius);
    EXPECT_EQ(alert->cntView->backgroundColor(), LightTheme().backgroundColor());
    // The info style brings an icon; the style-less alert in a later test shows a null image
    // instead.
    EXPECT_FALSE(alert->icon->image().isNull());
}

TEST_F(Alerts, AHandlerRunsOnceAfterTheAlertHasGone)
{
    QPointer<AlertVC> alert = new AlertVC(QStringLiteral("Title"), QStringLiteral("Message"), Style::failure());
    int runs = 0;
    bool alertWasGone = false;
    // The handler records whether the screen had nothing presented when it ran, which shows it
    // runs only after the alert has gone.
    alert->add(AlertAction(QStringLiteral("ok"), screen.data(), [&] {
        ++runs;
        alertWasGone = screen->presentedViewController() == nullptr;
    }));
    alert->add(AlertAction(QStringLiteral("no handler")));
    presentAndWait(alert);

    AlertActionButton *ok = buttons(alert).first();
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton); // a second tap while it leaves
    // Still zero straight after both clicks: the handler does not run inside the click itself.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(waitUntil([&] { return runs > 0; }));
    EXPECT_TRUE(alertWasGone);
    // Gives a second run time to happen; the count staying at 1 shows the second tap did not
    // schedule another.
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(waitUntil([&] { return alert.isNull(); }));
}

// The handler belongs to its context: one whose context went while the alert was leaving does
// not run (it would reach a screen that is no more).
TEST_F(Alerts, AHandlerWhoseContextHasGoneDoesNotRun)
{
    QPointer<AlertVC> alert = new AlertVC(QStringLiteral("Title"), QStringLiteral("Message"), Style::failure());
    auto *owner = new QObject;
    bool ran = false;
    alert->add(AlertAction(QStringLiteral("ok"), owner, [&] { ran = true; }));
    presentAndWait(alert);

    QTest::mouseClick(buttons(alert).first(), Qt::LeftButton);
    // The context is deleted just after the tap, while the alert is still leaving.
    delete owner;
    ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
    // Waits past the dismissal so a late handler would have had its chance before the check.
    spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
}

TEST_F(Alerts, AnActionWithoutHandlerOnlyClosesTheAlert)
{
    auto *alert = new AlertVC(QStringLiteral("Title"), QStringLiteral("Message"), std::nullopt);
    alert->add(AlertAction(QStringLiteral("close")));
    presentAndWait(alert);
    EXPECT_TRUE(alert->icon->image().isNull()); // no style, no icon
    QTest::mouseClick(buttons(alert).first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    // Only the alert went away; the base screen is still alive.
    EXPECT_FALSE(screen.isNull());
}

// Comparing cacheKey requires each style to hand out the asset's own image data; custom with no
// argument and with nullopt both give a null icon.
TEST(AlertStyle, IconsOfEachStyle)
{
    EXPECT_TRUE(Style::custom().icon().isNull());
    EXPECT_TRUE(Style::custom(std::nullopt).icon().isNull());
    EXPECT_EQ(Style::custom(Assest::wifidisconnected()).icon().cacheKey(), Assest::wifidisconnected().cacheKey());
    EXPECT_EQ(Style::success().icon().cacheKey(), Assest::livenessSuccessIcon().cacheKey());
    EXPECT_EQ(Style::failure().icon().cacheKey(), Assest::livnessErrorIcon().cacheKey());
    EXPECT_EQ(Style::info().icon().cacheKey(), Assest::infoIcon().cacheKey());
}

TEST_F(Alerts, ActionTitlesAreReadableInBothThemes)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is applied before the button is built, so the button takes that theme's
        // colours.
        if (dark)
            ThemeManager::sharedInstance().apply(DarkTheme());
        else
            ThemeManager::sharedInstance().apply(LightTheme());
        // Serves only as the button's owner and is never presented.
        AlertVC owner(QString(), QString(), std::nullopt);
        AlertActionButton button(&owner, AlertAction(QStringLiteral("ok")));
        const auto theme = ThemeManager::sharedInstance().current();
        EXPECT_EQ(button.backgroundColor(), theme->alertButtonBgColor());
        // A visible title that differs from its fill; the actual contrast ratio is measured in
        // ContrastTest.
        EXPECT_GT(button.titleColor().alpha(), 0);
        EXPECT_NE(button.titleColor(), button.backgroundColor());
    }
}

TEST_F(Alerts, OutOfServiceReturnReportsTheTextItShowed)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // TearDown resets this delegate after the test.
    AuthenticatorListener::sharedInstance().delegate = delegate;
    const QString text = QStringLiteral("The identity authority cannot be reached");
    auto *outOfService = new OutOfServiceVC(QStringLiteral("Out of service"), text);
    presentAndWait(outOfService);
    EXPECT_EQ(outOfService->textLbl->text(), text);
    EXPECT_EQ(outOfService->titleLbl->text(), QStringLiteral("Out of service"));
    EXPECT_EQ(outOfService->titleLbl->palette().color(QPalette::WindowText), colorFrom(LayoutConstant::errorTextColor));
    EXPECT_EQ(outOfService->returnBtn->currentTitle(), LocalizeStrings::CommonStrings::goback());
    EXPECT_EQ(outOfService->cntView->borderColor(), colorFrom(LayoutConstant::errorTextColor));
    EXPECT_EQ(outOfService->cntView->borderWidth(), LayoutConstant::borderTickness);

    QTest::mouseClick(outOfService->returnBtn, Qt::LeftButton);
    // The report comes after the click, so it is awaited rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return !delegate->calls.isEmpty(); }));
    // Exactly one operation, a "fail", whose reason is the text the screen showed.
    EXPECT_EQ(delegate->operations(), QStringList{"fail"});
    EXPECT_EQ(delegate->calls.first().reason, text);
    EXPECT_EQ(host.window->rootViewController()->presentedViewController(), nullptr); // the whole stack went first
}

TEST_F(Alerts, OutOfServiceWithTheDefaultTitleShowsNoTitle)
{
    // Never presented; loadViewIfNeeded builds the labels so they can be read.
    OutOfServiceVC outOfService;
    outOfService.loadViewIfNeeded();
    EXPECT_TRUE(outOfService.titleLbl->text().isEmpty());
    // No close button and no portrait lock: it is no flow screen.
    EXPECT_EQ(outOfService.view()->findChild<QWidget *>(QStringLiteral("closeBtn")), nullptr);
    EXPECT_TRUE(outOfService.shouldAutorotate());
}

TEST_F(Alerts, DialogShowsOverItsViewAndHidesOnce)
{
    QWidget *view = screen->view();
    int taps = 0;
    DialogView *dialog = DialogView::show(view, Assest::livenessSuccessIcon(), QStringLiteral("Confirmed"), QString(),
                                          QStringLiteral("Continue"), [&] { ++taps; });
    ASSERT_NE(dialog, nullptr);
    // The tag is how hide finds the dialog; the last block shows that a widget with the same tag
    // but not a dialog is left alone.
    EXPECT_EQ(tag(dialog), 200);
    EXPECT_EQ(dialog->parentWidget(), view);
    // The dialog covers the whole of its parent view.
    EXPECT_EQ(dialog->geometry(), view->rect());
    EXPECT_EQ(dialog->titleLbl()->text(), QStringLiteral("Confirmed"));
    EXPECT_EQ(dialog->titleLbl()->font().pixelSize(), 20);
    EXPECT_EQ(dialog->subtitleLbl()->font().pixelSize(), 16);
    EXPECT_EQ(dialog->btn()->currentTitle(), QStringLiteral("Continue"));
    EXPECT_EQ(dialog->imgView()->size(), QSize(80, 80));
    QTest::mouseClick(dialog->btn(), Qt::LeftButton);
    // The tap calls back synchronously, exactly once.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(viewWithTag(view, 200), dialog); // the dialog does not remove itself

    // Guards against reading a deleted dialog and lets the test see when the deferred deletion
    // happened.
    QPointer<DialogView> guard(dialog);
    DialogView::hide(view);
    EXPECT_EQ(viewWithTag(view, 200), nullptr);
    // A second hide, with no dialog left, must change nothing.
    DialogView::hide(view); // nothing left to hide
    // Deletion passes through the event loop, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));

    // Something else tagged 200 is no dialog and stays.
    QWidget other(view);
    setTag(&other, 200);
    DialogView::hide(view);
    EXPECT_EQ(other.parentWidget(), view);
}

TEST_F(Alerts, UploadPanelShowsTheWaitingTextsAndItsOwn)
{
    // The panel takes the loading text and icon; title and subtitle come from the localized
    // strings.
    MeidaUploading panel(QStringLiteral("Sending the signature"), Assest::signatureIcon());
    ASSERT_TRUE(panel.titleLbl && panel.subtitleLbl && panel.loadinglbl && panel.icon);
    EXPECT_EQ(panel.titleLbl->text(), LocalizeStrings::CommonStrings::mediaWaitingTitle());
    EXPECT_EQ(panel.subtitleLbl->text(), LocalizeStrings::CommonStrings::mediaWaitingMessage());
    EXPECT_EQ(panel.loadinglbl->text(), QStringLiteral("Sending the signature"));
    EXPECT_FALSE(panel.icon->image().isNull());
    // The casts give the initializer list a single element type.
    for (QLabel *label : {static_cast<QLabel *>(panel.titleLbl), static_cast<QLabel *>(panel.subtitleLbl),
                          static_cast<QLabel *>(panel.loadinglbl)})
        EXPECT_EQ(label->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // Default-constructed: empty loading text and no icon.
    MeidaUploading empty;
    EXPECT_TRUE(empty.loadinglbl->text().isEmpty());
    EXPECT_TRUE(empty.icon->image().isNull());
}

} // namespace
} // namespace kelvo::test
