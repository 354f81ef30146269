// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include "core/MainQueue.h"
#include "core/Settings.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace kelvo;

// Both closures are posted before the event loop gets a turn. They must be queued rather than run
// at once, and they must run in the order they were posted.
TEST(MainQueue, RunsPostedWorkLaterOnTheGuiThreadInOrder)
{
    std::vector<int> order;
    MainQueue::post([&] { order.push_back(1); });
    MainQueue::post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "posted work must not run inside the caller";
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainQueue, WorkPostedFromAWorkerRunsOnTheGuiThread)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> ran{false};
    // QThread::create runs the lambda on a new thread. Work posted from there must hop over to the
    // GUI thread.
    QThread *worker = QThread::create([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        MainQueue::post([&] {
            ranOnMain = MainQueue::isMainThread();
            ran = true;
        });
    });
    worker->start();
    // The main thread waits here so its event loop can run the posted work. wait() then joins the
    // worker before it is deleted.
    ASSERT_TRUE(test::waitUntil([&] { return ran.load(); }));
    worker->wait();
    delete worker;
    EXPECT_TRUE(ranOnMain);
}

TEST(MainQueue, DelayedWorkWaitsForItsDelay)
{
    bool early = false;
    bool late = false;
    MainQueue::postAfter(200, [&] { late = true; });
    // Although posted after the 200 ms job, the zero-delay job must run first, and `late` must
    // still be false when `early` flips.
    MainQueue::postAfter(0, [&] { early = true; });
    ASSERT_TRUE(test::waitUntil([&] { return early; }));
    EXPECT_FALSE(late);
    EXPECT_TRUE(test::waitUntil([&] { return late; }));
}

TEST(MainQueue, WorkOfAContextThatHasGoneIsDropped)
{
    auto *gone = new QObject;
    QObject kept;
    bool ranForGone = false;
    bool ranLaterForGone = false;
    int ranForKept = 0;
    MainQueue::post(gone, [&] { ranForGone = true; });
    MainQueue::postAfter(gone, 50, [&] { ranLaterForGone = true; });
    MainQueue::post(&kept, [&] { ++ranForKept; });
    MainQueue::postAfter(&kept, 100, [&] { ++ranForKept; });
    // A null context is expected to drop its work, just like a deleted one.
    MainQueue::post(nullptr, [&] { ranForGone = true; });
    // The context is deleted before the event loop runs, so both of its jobs must be dropped.
    // Waiting for the kept object's 100 ms job also outlasts the gone object's 50 ms delay.
    delete gone;
    ASSERT_TRUE(test::waitUntil([&] { return ranForKept == 2; }));
    EXPECT_FALSE(ranForGone);
    EXPECT_FALSE(ranLaterForGone);
}

TEST(MainQueue, DelayedWorkNeverRunsEarly)
{
    QElapsedTimer clock;
    clock.start();
    // Starting at -1 lets the wait tell "not yet run" apart from a run at 0 ms.
    qint64 elapsed = -1;
    MainQueue::postAfter(300, [&] { elapsed = clock.elapsed(); });
    ASSERT_TRUE(test::waitUntil([&] { return elapsed >= 0; }));
    EXPECT_GE(elapsed, 300);
}

TEST(Settings, SandboxIsolatesValuesAndPersistsThemToItsFile)
{
    {
        test::SettingsSandbox sandbox;
        EXPECT_FALSE(Settings::contains(QStringLiteral("selectedThemeKey")));
        Settings::setValue(QStringLiteral("selectedThemeKey"), 1);
        Settings::sync();
        EXPECT_EQ(Settings::fileName(), sandbox.path());
        EXPECT_EQ(Settings::value(QStringLiteral("selectedThemeKey")).toInt(), 1);
    }
    test::SettingsSandbox fresh;
    EXPECT_FALSE(Settings::contains(QStringLiteral("selectedThemeKey")));
}
