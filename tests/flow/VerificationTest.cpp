// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "api/AppConfig.h"
#include "ui/presentation/ViewController.h"

#include <kelvo/Verification.h>

#include <QPointer>
#include <QSignalSpy>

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

    // The Qt-shaped entry: failed() with its own code, at once.
    Verification verification(Options(QStringLiteral("http://127.0.0.1:1"), validUser()));
    QList<Error::Code> failed;
    QObject::connect(&verification, &Verification::failed, [&](const Error &error) { failed.append(error.code()); });
    EXPECT_FALSE(verification.start(host.get()));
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

} // namespace
} // namespace kelvo::test
