#pragma once

#include "DevServer.h"
#include "TestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "core/MainQueue.h"
#include "media/StreamStrategy.h"

#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace kelvo::test {

// What a transfer reported, and on which thread.
struct Outcome {
    int successes = 0;
    QList<Error> failures;
    bool offMainQueue = false;

    int count() const { return successes + int(failures.size()); }
    // The reason of the first failure when it is a CustomError.
    QString failureReason() const
    {
        return failures.isEmpty() || !failures.first().custom() ? QString() : failures.first().custom()->reason;
    }

    StreamStrategy::SuccessCallback success()
    {
        return [this] {
            offMainQueue = offMainQueue || !MainQueue::isMainThread();
            ++successes;
        };
    }
    StreamStrategy::FailureCallback failure()
    {
        return [this](const Error &error) {
            offMainQueue = offMainQueue || !MainQueue::isMainThread();
            failures.append(error);
        };
    }
};

// Runs everything already posted to the main queue, and what that posts in turn, a few rounds
// deep: afterwards every event caused so far has been delivered.
inline void drainMainQueue()
{
    for (int round = 0; round < 4; ++round) {
        bool done = false;
        MainQueue::post([&done] { done = true; });
        waitUntil([&done] { return done; });
    }
}

// A development server with one registered user whose access token the SDK holds, and the
// configuration store set from a Config object; both stores are cleared afterwards.
class ServerFixture : public ::testing::Test {
protected:
    devserver::DevServer server;
    devserver::DevServer::Tokens tokens;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        signIn();
    }
    // Registers a user and hands its access token to the SDK.
    void signIn()
    {
        tokens = server.registerUser();
        OauthInformation oauth;
        oauth.accessToken = tokens.accessToken;
        AuthInterceptor::sharedInstance().setOauthInformation(oauth);
    }
    void TearDown() override
    {
        AppConfig::sharedInstance().setConfig(std::nullopt);
        AuthInterceptor::sharedInstance().setOauthInformation(std::nullopt);
    }

    // Serves `config` and stores it as the SDK's configuration.
    void useConfig(const QJsonObject &config)
    {
        server.settings().config = config;
        AppConfig::sharedInstance().setConfig(Config::decode(config));
    }
    QString link() const { return server.livenessLink(tokens.sessionId); }
    static QUrl file(const QString &path) { return QUrl::fromLocalFile(path); }
};

} // namespace kelvo::test
