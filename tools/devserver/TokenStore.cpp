// SPDX-License-Identifier: Apache-2.0
#include "TokenStore.h"

#include "ServerSettings.h"

#include <QRandomGenerator>

namespace kelvo::devserver {

namespace {

// Returns twice `bytes` hex characters drawn from the system random source; for the 24 bytes used
// below, each token is 48 characters long.
QString randomToken(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

} // namespace

Tokens TokenStore::issue(const QString &sessionId)
{
    // Each call adds a fresh pair. The session's earlier tokens stay in both tables until refresh
    // revokes them or forget drops them.
    Tokens tokens{sessionId, randomToken(24), randomToken(24)};
    AccessToken access;
    access.sessionId = sessionId;
    // The age timer starts at issue, so the lifetime that checkBearer compares against counts from
    // this moment.
    access.age.start();
    m_accessTokens.insert(tokens.accessToken, access);
    m_refreshTokens.insert(tokens.refreshToken, sessionId);
    return tokens;
}

TokenStore::Check TokenStore::checkBearer(const HttpRequest &request, bool countCall, QString *sessionId)
{
    const QByteArray authorization = request.header("Authorization").trimmed();
    const qsizetype space = authorization.indexOf(' ');
    // A header with no space, or with a scheme other than bearer, is reported as Missing rather
    // than Unknown, as if no token had been sent.
    if (authorization.isEmpty() || space < 0 || authorization.left(space).compare("bearer", Qt::CaseInsensitive) != 0)
        return Check::Missing;
    const QString token = QString::fromLatin1(authorization.mid(space + 1).trimmed());
    if (token.isEmpty())
        return Check::Missing;
    auto found = m_accessTokens.find(token);
    if (found == m_accessTokens.end())
        return Check::Unknown;
    AccessToken &access = found.value();
    // Revoked and aged-out tokens both answer Expired. The lifetime is read from the settings on
    // every call, so changing it also affects tokens already issued.
    if (access.revoked || access.age.elapsed() > qint64(m_settings.tokenLifetimeSeconds) * 1000)
        return Check::Expired;
    const int limit = m_settings.scenarios.tokenExpiresAfterCalls;
    if (countCall) {
        // A negative limit turns counting off. With a limit of 2, the first two counted calls pass
        // (calls goes 0→1→2) and the third is Expired. Uncounted calls never touch the count.
        if (limit >= 0 && access.calls >= limit)
            return Check::Expired;
        ++access.calls;
    }
    *sessionId = access.sessionId;
    return Check::Ok;
}

std::optional<Tokens> TokenStore::refresh(const QString &refreshToken)
{
    const auto found = m_refreshTokens.constFind(refreshToken);
    if (refreshToken.isEmpty() || found == m_refreshTokens.constEnd())
        return std::nullopt;
    const QString sessionId = found.value();
    // The used refresh token is removed before the new pair is issued, so presenting it a second
    // time returns nullopt.
    m_refreshTokens.remove(refreshToken);
    for (AccessToken &token : m_accessTokens) {
        if (token.sessionId == sessionId)
            token.revoked = true;
    }
    return issue(sessionId);
}

void TokenStore::expireAccessTokens()
{
    for (AccessToken &token : m_accessTokens)
        token.revoked = true;
}

void TokenStore::forget(const QString &sessionId)
{
    // Both tables are swept by session id, so checkBearer reports the dropped access tokens as
    // Unknown rather than Expired.
    m_accessTokens.removeIf([&sessionId](const auto &entry) { return entry.value().sessionId == sessionId; });
    m_refreshTokens.removeIf([&sessionId](const auto &entry) { return entry.value() == sessionId; });
}

} // namespace kelvo::devserver
