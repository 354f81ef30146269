// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo::devserver {

class HttpConnection;

// What a handler gets: the request, its connection, and the session its bearer token names
// (empty on open routes).
struct RouteCall {
    const HttpRequest &request;
    HttpConnection *connection;
    QString sessionId;
    // Set by a handler that took the connection over (the stream handshake): nothing is answered.
    bool upgraded = false;
};

// One endpoint. `path` is exact, or a prefix ending in "/" followed by a session id (the
// addresses the liveness link hands out), which must name the caller's own session.
struct Route {
    QByteArray method;
    QString path;
    bool bearerRequired = true;
    // A bearer check that counts one call of the token (see the token-expires-after scenario).
    // The stream handshake does not count: a WebSocket has no way to refresh and resend.
    bool countsCall = true;
    std::function<HttpResponse(RouteCall &)> handler;

    bool takesSession() const { return path.endsWith(u'/'); }
};

// The server's endpoints and the order of the checks every request goes through
// (docs/protocol.md §14 "How kelvo-devserver answers"): path, bearer, session, method.
class RouteTable {
public:
    // Answers whether the bearer token is live, and for which session.
    using BearerCheck =
        std::function<std::optional<HttpResponse>(const HttpRequest &, bool countCall, QString *sessionId)>;
    using SessionExists = std::function<bool(const QString &sessionId)>;

    RouteTable(BearerCheck bearer, SessionExists sessionExists)
        : m_bearer(std::move(bearer)), m_sessionExists(std::move(sessionExists))
    {
    }

    void add(Route route) { m_routes.append(std::move(route)); }
    HttpResponse dispatch(RouteCall &call) const;

private:
    bool matches(const Route &route, const QString &path) const;

    QList<Route> m_routes;
    BearerCheck m_bearer;
    SessionExists m_sessionExists;
};

} // namespace kelvo::devserver
