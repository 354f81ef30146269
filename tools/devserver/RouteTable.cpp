// SPDX-License-Identifier: Apache-2.0
#include "RouteTable.h"

namespace kelvo::devserver {

bool RouteTable::matches(const Route &route, const QString &path) const
{
    // A session route such as "/stream/" matches any path under it, for example "/stream/abc";
    // every other route needs the exact path.
    return route.takesSession() ? path.startsWith(route.path) : path == route.path;
}

HttpResponse RouteTable::dispatch(RouteCall &call) const
{
    const HttpRequest &request = call.request;
    // All routes of the path are gathered first, so a path that exists under another method
    // answers 405 rather than 404.
    QList<const Route *> candidates;
    for (const Route &route : m_routes) {
        if (matches(route, request.path))
            candidates.append(&route);
    }
    if (candidates.isEmpty())
        return HttpResponse::message(404, QStringLiteral("No such endpoint."), request.path);
    // Every route of one path shares its access rule; the first one states it.
    const Route &first = *candidates.first();
    if (first.bearerRequired) {
        if (std::optional<HttpResponse> refusal = m_bearer(request, first.countsCall, &call.sessionId))
            return *refusal;
    }
    if (first.takesSession()) {
        // The id is whatever follows the prefix: "/stream/abc" gives "abc", which must exist and
        // must equal the session the bearer check put into call.sessionId.
        const QString target = request.path.mid(first.path.size());
        if (!m_sessionExists(target))
            return HttpResponse::message(404, QStringLiteral("No such liveness session."), request.path);
        if (target != call.sessionId)
            return HttpResponse::message(403, QStringLiteral("The link belongs to another session."), request.path);
    }
    for (const Route *route : candidates) {
        if (route->method == request.method)
            return route->handler(call);
    }
    // Reached when the path matched but no method did; the answer names the first route's method.
    return HttpResponse::message(405, QStringLiteral("Use %1.").arg(QString::fromLatin1(first.method)), request.path);
}

} // namespace kelvo::devserver
