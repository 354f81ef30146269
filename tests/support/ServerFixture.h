// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DevServer.h"
#include "SdkStateGuard.h"
#include "TestSupport.h"

#include "api/records/Config.h"
#include "api/records/OauthInformation.h"

#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace kelvo::test {

// A development server of the test's own on a free loopback port, and the SDK set to talk to it:
// the process-wide state reset (SdkStateGuard), the server address stored, and a registered
// user whose access token the SDK holds. A fixture that tests registration or the token refresh
// itself is built with SignIn::no and starts without tokens.
//
// Links with the api layer and the development server; header-only like SdkStateGuard.
class ServerFixture : public ::testing::Test {
protected:
    enum class SignIn { yes, no };

    explicit ServerFixture(SignIn signIn = SignIn::yes) : m_signIn(signIn) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.listen()) << "the development server does not listen";
        AppConfig::sharedInstance().setServerPath(server.baseUrl());
        if (m_signIn == SignIn::yes)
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

    // Serves `config` at registration and stores it as the SDK's configuration.
    void useConfig(const QJsonObject &config)
    {
        server.settings().config = config;
        AppConfig::sharedInstance().setConfig(Config::decode(config));
    }

    // Scripts the next `count` replies to `path`.
    void script(const QString &path, int status, const QByteArray &body, int count = 1)
    {
        devserver::ScriptedReply reply;
        reply.path = path;
        reply.remaining = count;
        reply.status = status;
        reply.body = body;
        server.settings().scenarios.scripted.append(reply);
    }

    // Starts the next case of a table afresh: the server's settings and logs as new, and the SDK
    // without configuration or tokens (sign in again where the case needs it).
    void nextCase()
    {
        server.settings() = devserver::ServerSettings{};
        server.clearLogs();
        AppConfig::sharedInstance().setConfig(std::nullopt);
        AuthInterceptor::sharedInstance().setOauthInformation(std::nullopt);
    }

    QString base() const { return server.baseUrl(); }
    // The signed-in user's transfer address, as "/link/liveness" hands it out.
    QString link() const { return server.livenessLink(tokens.sessionId); }
    static QUrl file(const QString &path) { return QUrl::fromLocalFile(path); }

    // Declared first: the state is reset before the server starts and after it has gone.
    SdkStateGuard state;
    devserver::DevServer server;
    devserver::DevServer::Tokens tokens;

private:
    SignIn m_signIn;
};

} // namespace kelvo::test
