// SPDX-License-Identifier: Apache-2.0
#include "SdkStateGuard.h"

#include "api/AppConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

// A configuration whose every field is derived from one number, so a reader can tell a whole
// record from a mixture of two.
Config configNumbered(qint64 n)
{
    Config c;
    c.coefficientSkip = n;
    c.initialSkip = n;
    c.minimumSkip = n;
    c.recordingProfile = n;
    c.livenessRecordingTime = double(n);
    c.pongFailureStrategy = n % 2 == 0;
    c.recordingMode = n % 2 == 0 ? RecordingMode::full : RecordingMode::compact;
    c.previewSize = PreviewSize{double(n), double(n)};
    c.socketTimeOut = TimeoutConfig{double(n), double(n), double(n)};
    c.httpTimeOutConfig =
        HttpTimeOutConfig{c.socketTimeOut, c.socketTimeOut, c.socketTimeOut, c.socketTimeOut, c.socketTimeOut};
    c.failureStrategyList = QList<FailureStrategyList>(int(n % 7) + 1, FailureStrategyList{n, n});
    return c;
}

class AppConfigTest : public ::testing::Test {
protected:
    // The store lives for the whole process: each test finds it empty and leaves it so.
    test::SdkStateGuard state;
};

TEST_F(AppConfigTest, ConfigIsAbsentUntilStoredAndCanBeReplacedAndCleared)
{
    AppConfig &store = AppConfig::sharedInstance();
    EXPECT_EQ(&store, &AppConfig::sharedInstance());
    EXPECT_FALSE(store.config());

    store.setConfig(configNumbered(1));
    EXPECT_EQ(store.config(), configNumbered(1));

    // A reader holds a copy: later writes do not reach it, and changing it does not reach the store.
    std::optional<Config> copy = store.config();
    store.setConfig(configNumbered(2));
    EXPECT_EQ(copy, configNumbered(1));
    copy->coefficientSkip = 99;
    EXPECT_EQ(store.config(), configNumbered(2));

    // A registration reply without a configuration clears the earlier one.
    store.setConfig(std::nullopt);
    EXPECT_FALSE(store.config());
    store.setConfig(Config{});
    EXPECT_EQ(store.config(), Config{}) << "an empty record is stored, not taken for absent";
}

// Not in the fixture: its guard would write the address before the check could read it unset.
TEST(AppConfigServerPath, IsEmptyBeforeItIsSetAndReplacedAfter)
{
    // Only a fresh process shows the state before the first write.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(AppConfig::sharedInstance().serverPath() == QString() ? 0 : 1), ::testing::ExitedWithCode(0),
                "");

    test::SdkStateGuard state;
    AppConfig &store = AppConfig::sharedInstance();
    store.setServerPath(QStringLiteral("https://verify.example:8443/api"));
    EXPECT_EQ(store.serverPath(), QStringLiteral("https://verify.example:8443/api"));
    store.setServerPath(QStringLiteral("http://127.0.0.1:4000"));
    EXPECT_EQ(store.serverPath(), QStringLiteral("http://127.0.0.1:4000"));
}

// Readers on many threads while one writer keeps replacing the record (and now and then clears
// it): every read is a whole record, and a reader never goes back to an older one.
TEST_F(AppConfigTest, ConcurrentReadersSeeWholeRecordsWhileAWriterReplacesThem)
{
    AppConfig &store = AppConfig::sharedInstance();
    store.setConfig(configNumbered(1));
    store.setServerPath(QStringLiteral("http://server-1"));

    constexpr qint64 writes = 3000;
    constexpr int readers = 6;
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::atomic<int> backwards = 0;
    std::atomic<qint64> reads = 0;

    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            qint64 last = 0;
            qint64 count = 0;
            // At least a few reads each, even if the writer finishes first.
            while (!done.load() || count < 50) {
                ++count;
                const std::optional<Config> config = store.config();
                const QString path = store.serverPath();
                if (!path.startsWith(QStringLiteral("http://server-")))
                    ++torn;
                if (!config)
                    continue; // cleared for a moment
                const qint64 n = config->coefficientSkip.value_or(-1);
                if (*config != configNumbered(n))
                    ++torn;
                if (n < last)
                    ++backwards;
                last = n;
            }
            reads += count;
        });
    }
    for (qint64 n = 2; n <= writes; ++n) {
        if (n % 100 == 0)
            store.setConfig(std::nullopt);
        store.setConfig(configNumbered(n));
        store.setServerPath(QStringLiteral("http://server-%1").arg(n));
    }
    done = true;
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_GE(reads.load(), readers * 50);
    EXPECT_EQ(store.config(), configNumbered(writes));
}

} // namespace
} // namespace kelvo
