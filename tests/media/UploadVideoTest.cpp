// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"
#include "StreamTestSupport.h"

#include "i18n/LocalizeStrings.h"
#include "media/CompactStream.h"
#include "media/FullStream.h"
#include "media/RecordingManager.h"
#include "media/UploadVideo.h"
#include "api/services/UploadService.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::clips;
using test::drainMainQueue;
using test::TransferOutcome;
using test::waitUntil;

class UploadVideoTest : public test::ServerFixture {
protected:
    // Every test here runs in video mode unless it builds its own strategy.
    void SetUp() override
    {
        test::ServerFixture::SetUp();
        useConfig({{"recordingMode", "video"}});
    }
    // Scripts the next answer to the upload address.
    void scriptUpload(int status, const QByteArray &body) { script(QStringLiteral("/upload"), status, body); }
};

TEST_F(UploadVideoTest, SendsTheWholeFileAndJudgesTheReplyByItsStatus)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool succeeds;
        std::optional<QString> reason; // a CustomError's reason; nothing: an HTTP error
    };
    // The reply body decides the outcome. A message fails with that message as the reason even
    // without a status or with status 201, status 200 alone succeeds, and a body that is not a
    // reply record fails as a communication error. The default server answer succeeds.
    const Case cases[] = {
        {"200 from the server", [] {}, true, QString()},
        {"201 with a message", [this] { scriptUpload(201, R"({"status": 201, "message": "Accepted later"})"); }, false,
         QStringLiteral("Accepted later")},
        {"a message without status", [this] { scriptUpload(200, R"({"message": "No verdict"})"); }, false,
         QStringLiteral("No verdict")},
        {"status 200 without message", [this] { scriptUpload(200, R"({"status": 200})"); }, true, QString()},
        {"status 500 in the body", [this] { scriptUpload(200, R"({"status": 500})"); }, false, QString()},
        {"a body that is not a reply record", [this] { scriptUpload(200, "<html>busy</html>"); }, false,
         LocalizeStrings::CommonStrings::communicationError()},
        {"an HTTP failure", [this] { scriptUpload(520, "{}"); }, false, std::nullopt},
    };
    // The clip's size on disk, to compare with the bytes the server received.
    const qint64 fileSize = QFileInfo(clips().frames150).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the logs so that requestsTo and uploads count this case alone.
        server.clearLogs();
        c.arrange();
        TransferOutcome outcome;
        UploadVideo upload(outcome.success(), outcome.failure());
        upload.send(file(clips().frames150), link());
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(30)));
        drainMainQueue();
        ASSERT_EQ(outcome.count(), 1);
        EXPECT_FALSE(outcome.offMainQueue);
        EXPECT_EQ(outcome.successes, c.succeeds ? 1 : 0);
        // A present reason, even an empty one, is compared with the CustomError's reason; nothing
        // means an HTTP error is expected.
        if (!c.succeeds) {
            ASSERT_EQ(outcome.failures.size(), 1);
            if (c.reason) {
                EXPECT_EQ(outcome.failureReason(), *c.reason);
            } else {
                EXPECT_TRUE(outcome.failures.first().isHttp());
            }
        }
        const QList<devserver::RequestRecord> posts = server.requestsTo(QUrl(link()).path());
        // Exactly one POST per case, with no retry after a failing reply.
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts.first().method, QByteArray("POST"));
        // The multipart part is checked only in the default case: file name, content type, the
        // whole file's size, and a body the server could decode.
        if (c.succeeds && c.name == std::string("200 from the server")) {
            ASSERT_EQ(server.uploads().size(), 1);
            EXPECT_EQ(server.uploads().first().fileName, QByteArray("file.mp4"));
            EXPECT_EQ(server.uploads().first().contentType, QByteArray("video/mp4"));
            EXPECT_EQ(server.uploads().first().bytes, fileSize);
            EXPECT_TRUE(server.uploads().first().decoded) << server.uploads().first().error.toStdString();
        }
    }
}

TEST_F(UploadVideoTest, AFileThatCannotBeReadFailsAndSendsNothing)
{
    TransferOutcome outcome;
    UploadVideo upload(outcome.success(), outcome.failure());
    upload.send(file(QStringLiteral("/nonexistent/clip.mp4")), link());
    // The read failure is posted rather than reported from inside send(), and no request is made.
    EXPECT_EQ(outcome.count(), 0) << "reported inside send()";
    drainMainQueue();
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_FALSE(outcome.failureReason().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UploadVideoTest, NothingIsReportedOnceTheStrategyHasGone)
{
    // The upload answer is delayed 200 ms, so the strategy is destroyed while its request is still
    // running.
    server.settings().scenarios.delaysMs.insert(QStringLiteral("/upload"), 200);
    TransferOutcome outcome;
    {
        UploadVideo upload(outcome.success(), outcome.failure());
        upload.send(file(clips().frames150), link());
    }
    drainMainQueue();
    // Waits past the delay; a late reply must reach neither callback.
    test::spin(std::chrono::milliseconds(400)); // longer than the server's delay
    EXPECT_EQ(outcome.count(), 0);
}

// A second send while the first upload runs: the first is cancelled and only the second reports.
TEST_F(UploadVideoTest, ASecondSendDropsTheUploadStillRunning)
{
    server.settings().scenarios.delaysMs.insert(QStringLiteral("/upload"), 300);
    TransferOutcome outcome;
    UploadVideo upload(outcome.success(), outcome.failure());
    upload.send(file(clips().frames150), link());
    // Gives the first upload time to start before the second send replaces it.
    test::spin(std::chrono::milliseconds(50));
    upload.send(file(clips().frames150), link());
    ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(30)));
    // Waits past the first upload's 300 ms delay and drains the queue, so a late report from it
    // would be counted.
    test::spin(std::chrono::milliseconds(700)); // longer than the server's delay
    drainMainQueue();
    EXPECT_EQ(outcome.successes, 1);
    // The streamed message is evaluated only when the expectation fails, and then the list is
    // non-empty.
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.first().localizedDescription().toStdString();
}

// A 401 on the upload refreshes the tokens and sends the whole part again, for a body held in
// memory and for one read from the file.
TEST_F(UploadVideoTest, AnExpiredTokenIsRefreshedAndTheWholeFileSentAgain)
{
    QFile clip(clips().frames150);
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    // The whole clip, sent from memory in the service case and used to check the uploaded size in
    // both cases.
    const QByteArray bytes = clip.readAll();
    struct Case {
        const char *name;
        std::function<void(TransferOutcome &)> start;
    };
    // Declared outside the lambda so that the strategy outlives it and its upload keeps running.
    std::unique_ptr<UploadVideo> strategy;
    UploadService service;
    const Case cases[] = {
        {"the strategy, from the file",
         [&](TransferOutcome &outcome) {
             strategy = std::make_unique<UploadVideo>(outcome.success(), outcome.failure());
             strategy->send(file(clips().frames150), link());
         }},
        {"the service, from memory",
         [&](TransferOutcome &outcome) {
             service.uploadVideo(
                 link(), bytes,
                 [&outcome](std::optional<StringResponse> reply) {
                     // Turns the service's reply into the outcome's callbacks: status 200
                     // succeeds, and anything else fails with a fixed reason.
                     if (reply && reply->status == 200)
                         outcome.success()();
                     else
                         outcome.failure()(CustomError(QStringLiteral("no success reply")));
                 },
                 outcome.failure());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OauthInformation oauth;
        oauth.accessToken = tokens.accessToken;
        oauth.refreshToken = tokens.refreshToken;
        // Installs the current tokens, then makes the server reject the access token, so the first
        // upload gets a 401.
        AuthInterceptor::sharedInstance().setOauthInformation(oauth);
        server.expireAccessTokens();
        server.clearLogs();

        TransferOutcome outcome;
        c.start(outcome);
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(30)));
        drainMainQueue();
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.first().localizedDescription().toStdString();

        const QList<devserver::RequestRecord> sent = server.requests();
        // Three requests, in order: the upload rejected with 401, the token refresh, and the
        // upload repeated with status 200.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[0].path, QUrl(link()).path());
        EXPECT_EQ(sent[0].status, 401);
        EXPECT_EQ(sent[1].path, QStringLiteral("/oauth/token"));
        EXPECT_EQ(sent[2].path, QUrl(link()).path());
        EXPECT_EQ(sent[2].status, 200);
        const std::optional<OauthInformation> renewed = AuthInterceptor::sharedInstance().oauthInformation();
        ASSERT_TRUE(renewed && renewed->accessToken);
        EXPECT_NE(*renewed->accessToken, tokens.accessToken);
        // The repeated upload carries the newly issued token, not the expired one.
        EXPECT_EQ(sent[2].header("Authorization"), "bearer " + renewed->accessToken->toUtf8());
        ASSERT_EQ(server.uploads().size(), 1);
        // The second attempt sent the whole body again, not just a remainder.
        EXPECT_EQ(server.uploads().first().bytes, bytes.size());
        EXPECT_TRUE(server.uploads().first().decoded) << server.uploads().first().error.toStdString();
        // Signs in again so the next case starts with tokens the server accepts.
        signIn();
    }
}

TEST(RecordingManager, ChoosesOneStrategyByModeAndKeepsIt)
{
    struct Case {
        RecordingMode mode;
        bool (*isExpected)(StreamStrategy &);
    };
    const Case cases[] = {
        {RecordingMode::full,
         [](StreamStrategy &s) { return dynamic_cast<FullStream *>(&s) && !dynamic_cast<CompactStream *>(&s); }},
        {RecordingMode::compact, [](StreamStrategy &s) { return dynamic_cast<CompactStream *>(&s) != nullptr; }},
        {RecordingMode::video, [](StreamStrategy &s) { return dynamic_cast<UploadVideo *>(&s) != nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        RecordingManager manager(
            c.mode, [] {}, [](const Error &) {});
        StreamStrategy &first = manager.stertegy();
        EXPECT_TRUE(c.isExpected(first));
        // A second call returns the same object, so the strategy is made once and kept.
        EXPECT_EQ(&manager.stertegy(), &first);
    }

    // The configured mode, else video.
    const struct {
        QJsonObject config;
        RecordingMode mode;
    } modes[] = {
        {{}, RecordingMode::video},
        {{{"initialSkip", 1}}, RecordingMode::video},
        {{{"recordingMode", "video"}}, RecordingMode::video},
        {{{"recordingMode", "Full"}}, RecordingMode::video},
        {{{"recordingMode", "compact"}}, RecordingMode::compact},
        {{{"recordingMode", "full"}}, RecordingMode::full},
    };
    test::SdkStateGuard state;
    for (const auto &m : modes) {
        AppConfig::sharedInstance().setConfig(m.config.isEmpty() ? std::nullopt : Config::decode(m.config));
        EXPECT_EQ(RecordingManager::configuredMode(), m.mode);
    }
}

TEST_F(UploadVideoTest, TheStrategyKeepsTheCallbacksItWasMadeWith)
{
    TransferOutcome before;
    TransferOutcome after;
    RecordingManager manager(RecordingMode::video, before.success(), before.failure());
    manager.send(file(clips().frames150), link());
    // Changing the manager's success callback after the strategy exists does not reach that
    // strategy.
    manager.setSuccessCallback(after.success());
    ASSERT_TRUE(waitUntil([&] { return before.count() + after.count() > 0; }, std::chrono::seconds(30)));
    StreamStrategy &strategy = manager.stertegy();
    // Sending again reuses the existing strategy instead of building a new one.
    manager.send(file(clips().frames150), link()); // the same strategy again
    EXPECT_EQ(&manager.stertegy(), &strategy);
    ASSERT_TRUE(waitUntil([&] { return before.count() + after.count() > 1; }, std::chrono::seconds(30)));
    // Both uploads reported through the callbacks the strategy was made with.
    EXPECT_EQ(before.successes, 2);
    EXPECT_EQ(after.count(), 0);
    EXPECT_EQ(server.uploads().size(), 2);
}

} // namespace
} // namespace kelvo
