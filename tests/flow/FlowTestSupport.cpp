// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "flow/recorder/FaceGuideOverlay.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/forms/InterfaceFile.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QLabel>
#include <QTest>

namespace kelvo::test {

devserver::DevServer &flowServer()
{
    static devserver::DevServer *server = [] {
        auto *created = new devserver::DevServer;
        if (!created->listen())
            ADD_FAILURE() << "the development server does not listen";
        return created;
    }();
    return *server;
}

void FlowTest::SetUp()
{
    // Assigning a default-constructed ServerSettings and clearing the logs undoes whatever an
    // earlier test scripted on the shared server, such as delays, failing paths or scripted
    // replies.
    server().settings() = devserver::ServerSettings{};
    server().clearLogs();
    SdkStateGuard::reset(); // the renderings call SetUp() again between screens
    // Short slides keep the tests quick; the screens move as they do for a user.
    ViewController::setTransitionDuration(60);

    // The host stays owned by the fixture; TearDown resets it before the posted deletions are
    // flushed and the state guard is reset.
    host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("hostWindow"));
    host->resize(390, 844);
    host->show();
    delegate = std::make_shared<RecordingDelegate>();
    // The lambda holds `this`, so it only gives a meaningful answer while this fixture lives;
    // expectOneExit later checks the value recorded with each call.
    delegate->screensGone = [this] { return !screensShowing(); };
}

void FlowTest::TearDown()
{
    // Spinning first lets queued completions reach the delegate while it is still attached to the
    // listener.
    spin(50ms); // completions still queued belong to this test
    // Detaches the delegate that signIn() may have attached, so a later test's listener does not
    // report to this test's recorder.
    AuthenticatorListener::sharedInstance().delegate.reset();
    host.reset();
    // Deferred deletions of the screens: a run dismissed by a click outside any event loop
    // (QTest::mouseClick) posts them at the outermost level, where processEvents() alone never
    // delivers them, and the run's camera and analyser would outlive the test.
    for (int round = 0; round < 4; ++round) {
        // Several rounds are needed because a deletion can post further deferred deletions of its
        // children's helpers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin(5ms);
    }
    SdkStateGuard::reset();
    // Restores the slide duration that SetUp shortened to 60 ms.
    ViewController::setTransitionDuration(250);
}

UserInfo FlowTest::validUser()
{
    return UserInfo{QStringLiteral("0012345679"), QStringLiteral("1A23B456")};
}

void FlowTest::start(const UserInfo &userInfo)
{
    // ASSERT_TRUE in a void function only returns from start(); the calling test keeps running
    // unless it checks for a fatal failure.
    ViewController *screen = AuthenticatorRouter::createModule(server().baseUrl(), userInfo, delegate);
    ASSERT_TRUE(present(screen, host.get()));
}

namespace {

// Whether `widget` is what a touch at its centre reaches in `host`.
bool touchable(QWidget *host, QWidget *widget)
{
    // Hidden or disabled widgets never count, whatever lies under their centre.
    if (!widget->isVisible() || !widget->isEnabled())
        return false;
    const QPoint centre = widget->mapTo(host, widget->rect().center());
    QWidget *hit = host->childAt(centre);
    // childAt returns the deepest child, so a hit on a label inside the widget still counts as
    // touching the widget.
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

} // namespace

QWidget *FlowTest::waitForWidget(const QString &name, std::chrono::milliseconds timeout)
{
    // QPointer reads null if the widget is deleted between polls.
    QPointer<QWidget> found;
    // The (-1,-1) sentinel makes the first sighting never count as still.
    QPoint lastPosition(-1, -1);
    waitUntil(
        [&] {
            // Only the first touchable match is judged; the loop returns on it.
            for (QWidget *widget : host->findChildren<QWidget *>(name)) {
                if (!touchable(host.get(), widget))
                    continue;
                // Still, not sliding in or out.
                const QPoint position = widget->mapTo(host.get(), QPoint(0, 0));
                // Stillness needs two polls in a row that see the same widget at the same spot.
                // For example, (0,100) then (0,60) while sliding gives false, and a further (0,60)
                // gives true.
                const bool still = position == lastPosition && found == widget;
                found = widget;
                lastPosition = position;
                return still;
            }
            // With no touchable match, the next sighting starts the stillness check over.
            found = nullptr;
            return false;
        },
        timeout);
    // On timeout, the last touchable sighting is still returned even if it was moving. Only a
    // widget that was deleted or is no longer touchable yields nullptr.
    return found && touchable(host.get(), found) ? found.data() : nullptr;
}

bool FlowTest::click(const QString &name, std::chrono::milliseconds timeout)
{
    QWidget *widget = waitForWidget(name, timeout);
    if (!widget) {
        ADD_FAILURE() << "no touchable " << name.toStdString();
        return false;
    }
    // Clicks at the same centre point that touchable() tested.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

bool FlowTest::screensShowing() const
{
    // Only a ScreenStack directly under the host counts; a run is showing when its root has
    // presented a screen.
    const ScreenStack *window = host ? host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const ViewController *root = window ? window->rootViewController() : nullptr;
    return root && root->presentedViewController();
}

QString FlowTest::topScreenType() const
{
    const ScreenStack *window = host ? host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const ViewController *top = window ? window->topViewController() : nullptr;
    // The root controller is excluded, so only the root gives an empty string.
    return top && top != window->rootViewController() ? typeName(top->metaObject()->className()) : QString();
}

QString FlowTest::textOf(const QString &name)
{
    // Among labels with the same name, one covered by a later screen is skipped in favour of the
    // one on view.
    for (QLabel *label : host->findChildren<QLabel *>(name)) {
        if (touchable(host.get(), label))
            return label->text();
    }
    return QString();
}

void FlowTest::waitForExit(std::chrono::milliseconds quiet)
{
    // EXPECT rather than ASSERT, so the quiet spin still runs after a timeout.
    EXPECT_TRUE(waitUntil([&] { return !delegate->calls.isEmpty(); }, 15s)) << "the host was never called";
    spin(quiet);
}

void FlowTest::expectOneExit(const QString &operation, const QString &errorText)
{
    // ASSERT stops here before first() could be called on an empty list.
    ASSERT_EQ(delegate->calls.size(), 1);
    const RecordingDelegate::Call &call = delegate->calls.first();
    EXPECT_EQ(call.operation, operation);
    EXPECT_EQ(call.errorText, errorText);
    EXPECT_TRUE(call.screensGone) << "the host was called while SDK screens were showing";
    EXPECT_TRUE(call.onMainThread);
    EXPECT_FALSE(screensShowing());
}

void FlowTest::signIn()
{
    const devserver::Tokens tokens = server().registerUser();
    OauthInformation oauth;
    oauth.accessToken = tokens.accessToken;
    oauth.refreshToken = tokens.refreshToken;
    oauth.tokenType = QStringLiteral("bearer");
    AuthInterceptor::sharedInstance().setOauthInformation(oauth);
    AppConfig::sharedInstance().setServerPath(server().baseUrl());
    // The configuration is decoded from the server's current settings, so settings changed before
    // signIn() take effect.
    AppConfig::sharedInstance().setConfig(Config::decode(server().settings().config));
    AuthenticatorListener::sharedInstance().delegate = delegate;
}

void FlowTest::registerAndReachSignature()
{
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
}

QRect shownIn(const QWidget *window, const QWidget *widget)
{
    // For example, a 400x900 widget at the origin inside a 390x844 parent shows as 390x844.
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return shown & window->rect();
}

QString guideClipping(const QWidget *window)
{
    const auto *overlay = window->findChild<FaceGuideOverlay *>(QStringLiteral("faceGuideOverlay"));
    const auto *preview = window->findChild<QWidget *>(QStringLiteral("previewView"));
    if (!overlay || !preview)
        return QStringLiteral("no oval or no preview");
    const QRectF shown = shownIn(window, preview);
    const auto describe = [](const QRectF &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList cut;
    // The oval's line lies half outside its rectangle.
    const QRectF oval = overlay->ovalRect().translated(overlay->mapTo(window, QPoint(0, 0))).adjusted(-3, -3, 3, 3);
    if (!shown.contains(oval))
        cut << QStringLiteral("the oval %1 outside the preview's %2").arg(describe(oval), describe(shown));
    const QLabel *label = overlay->hintLabel();
    const QRectF hint(label->mapTo(window, QPoint(0, 0)), label->size());
    // A hidden hint counts as cut even when its rectangle fits.
    if (!label->isVisible() || !shown.contains(hint))
        cut << QStringLiteral("the hint %1 outside the preview's %2").arg(describe(hint), describe(shown));
    // An empty string means both the oval and the hint show whole.
    return cut.join(QLatin1String("; "));
}

} // namespace kelvo::test
