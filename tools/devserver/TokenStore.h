// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <optional>

namespace kelvo::devserver {

struct ServerSettings;

// One session's tokens as issued.
struct Tokens {
    QString sessionId;
    QString accessToken;
    QString refreshToken;
};

// The OAuth tokens the server has issued: access tokens that age, count their calls and can be
// revoked, and refresh tokens that rotate. Lifetimes and call limits are read from the settings
// at each check, so a test may change them at any time.
class TokenStore {
public:
    enum class Check { Ok, Missing, Unknown, Expired };

    explicit TokenStore(const ServerSettings &settings) : m_settings(settings) {}

    Tokens issue(const QString &sessionId);
    // Reads "Authorization: bearer <token>" (any letter case). A counted call uses up one of the
    // token's calls under the token-expires-after scenario. `sessionId` is set when the token is good.
    Check checkBearer(const HttpRequest &request, bool countCall, QString *sessionId);
    // Rotation: the refresh token and every access token of its session stop working, and a new
    // pair is issued; nothing when the refresh token is unknown.
    std::optional<Tokens> refresh(const QString &refreshToken);
    // Every access token issued so far stops working (the refresh tokens stay valid).
    void expireAccessTokens();
    // The session's tokens are dropped: they are unknown from now on.
    void forget(const QString &sessionId);

private:
    struct AccessToken {
        QString sessionId;
        QElapsedTimer age;
        int calls = 0;
        bool revoked = false;
    };

    const ServerSettings &m_settings;
    QHash<QString, AccessToken> m_accessTokens;
    QHash<QString, QString> m_refreshTokens; // refresh token -> session id
};

} // namespace kelvo::devserver
