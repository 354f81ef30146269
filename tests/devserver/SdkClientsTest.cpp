// SPDX-License-Identifier: Apache-2.0
// The SDK's own transfer strategies against the verdict: a clip filmed the way the recorder
// films the portrait (gentle motion, 640×480, 30 frames per second, H.264) passes the liveness
// check in every recording mode.

#include "ServerClient.h"

#include "ServerFixture.h"
#include "TestSupport.h"

#include "media/CompactStream.h"
#include "media/FullStream.h"
#include "media/UploadVideo.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using kelvo::devserver::DevServer;
using kelvo::devserver::StreamRecord;

namespace {

// SetUp skips the test before the server fixture starts when ffmpeg is not on the path. `http`
// talks to the fixture's server, and `dir` holds the generated clip until the fixture is
// destroyed.
class SdkClients : public kelvo::test::ServerFixture {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "needs the ffmpeg program";
        ServerFixture::SetUp();
    }

    ServerClient http{server};
    QTemporaryDir dir;
};

TEST_F(SdkClients, PassTheVerdictInEveryMode)
{
    // One clip is made and reused for all three modes. An empty path means ffmpeg already reported
    // a failure.
    const QString clip = filmedPortrait(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    for (const char *mode : {"full", "compact", "video"}) {
        SCOPED_TRACE(mode);
        // The same sampling settings apply in every mode. Only recordingMode changes between
        // iterations, and useConfig replaces what the server serves before the strategy starts.
        const QJsonObject config{{"recordingMode", mode},
                                 {"initialSkip", 10},
                                 {"coefficientSkip", 10},
                                 {"minimumSkip", 1},
                                 {"livenessRecordingTime", 5}};
        useConfig(config);

        // Each callback only counts or records its outcome. The wait ends at the first callback of
        // either kind, after at most 120 seconds, and exactly one success is then expected, with
        // any failure messages printed.
        int successes = 0;
        QStringList failures;
        const auto success = [&] { ++successes; };
        const auto failure = [&](const kelvo::Error &error) { failures.append(error.localizedDescription()); };
        // Any mode other than "full" or "compact" falls through to the video upload strategy.
        std::unique_ptr<kelvo::StreamStrategy> strategy;
        if (QByteArray(mode) == "full")
            strategy = std::make_unique<kelvo::FullStream>(success, failure);
        else if (QByteArray(mode) == "compact")
            strategy = std::make_unique<kelvo::CompactStream>(success, failure);
        else
            strategy = std::make_unique<kelvo::UploadVideo>(success, failure);
        strategy->send(QUrl::fromLocalFile(clip), link());
        ASSERT_TRUE(kelvo::test::waitUntil([&] { return successes + failures.size() > 0; }, std::chrono::seconds(120)));
        EXPECT_EQ(successes, 1) << failures.join(u'\n').toStdString();

        // The verdict is fetched separately over HTTP with the fixture's access token, after the
        // strategy reported its outcome.
        const Answer liveness = http.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
        EXPECT_EQ(liveness.status, 200) << liveness.body.toStdString();
    }
}

} // namespace
