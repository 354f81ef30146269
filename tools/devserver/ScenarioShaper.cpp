// SPDX-License-Identifier: Apache-2.0
#include "ScenarioShaper.h"

#include "ServerSettings.h"

#include "api/network/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kelvo::devserver {

namespace {

bool matches(const QString &pattern, const QString &path)
{
    // A pattern hits on "*", on the exact path, or on the path's endpoint, so "/stream" also
    // covers "/stream/abc".
    return pattern == QLatin1String("*") || pattern == path || pattern == ScenarioShaper::endpointOf(path);
}

bool matchesAny(const QStringList &patterns, const QString &path)
{
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&](const QString &pattern) { return matches(pattern, path); });
}

// The same value with every leaf given another JSON type: texts become numbers, numbers and
// flags become texts. Keys and nesting stay, so a lenient reader finds every key but no value.
QJsonValue scrambled(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = scrambled(it.value());
        return object;
    }
    case QJsonValue::Array: {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(scrambled(item));
        return array;
    }
    case QJsonValue::String:
        // Each leaf changes type: "abc" becomes 3, 2 becomes "2", true becomes "true"; null and
        // undefined come back unchanged.
        return double(value.toString().size());
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value;
    }
}

} // namespace

QString ScenarioShaper::endpointOf(const QString &path)
{
    // A stream's or an upload's own address is its endpoint followed by the transfer's name.
    for (const Endpoints endpoint : {Endpoints(Endpoints::stream), Endpoints(Endpoints::upload)}) {
        const QString base = endpoint.string();
        // The slash requires a transfer name after the endpoint; any other path, including the
        // bare endpoint, is its own endpoint.
        if (path.startsWith(base + QLatin1Char('/')))
            return base;
    }
    return path;
}

std::optional<ScenarioShaper::StandIn> ScenarioShaper::standIn(const QString &path)
{
    QList<ScriptedReply> &scripted = m_settings.scenarios.scripted;
    for (qsizetype i = 0; i < scripted.size(); ++i) {
        ScriptedReply &reply = scripted[i];
        // A reply with a remaining count of 0 never answers. Otherwise the first reply whose
        // pattern hits wins, so replies are used in the order they were added.
        if (reply.remaining == 0 || !matches(reply.path, path))
            continue;
        StandIn standIn;
        standIn.response.status = reply.status;
        standIn.response.body = reply.body;
        standIn.response.contentType = reply.contentType;
        standIn.dropConnection = reply.dropConnection;
        // A count of -1 never runs down. A positive count is spent here, and the reply is removed
        // when it reaches zero: COUNT 2 answers two requests and then disappears.
        if (reply.remaining > 0 && --reply.remaining == 0)
            scripted.removeAt(i);
        return standIn;
    }
    // Scripted replies take precedence over the HTTP 500 list.
    if (matchesAny(m_settings.scenarios.http500Paths, path))
        return StandIn{HttpResponse::message(500, QStringLiteral("Internal server error."), path)};
    return std::nullopt;
}

HttpResponse ScenarioShaper::shape(const QString &path, HttpResponse response) const
{
    const Scenarios &scenarios = m_settings.scenarios;
    // When a path is in both lists, not-JSON wins over wrong types.
    if (matchesAny(scenarios.notJsonPaths, path)) {
        response.contentType = "text/html";
        response.body = "<html><body>Service temporarily unavailable</body></html>";
    } else if (matchesAny(scenarios.wrongTypePaths, path)) {
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        // Only an object body is scrambled; an array body or an unparsable body passes through as
        // it was.
        if (document.isObject())
            response.body = compactJson(scrambled(document.object()).toObject());
    }
    return response;
}

int ScenarioShaper::delayFor(const QString &path) const
{
    const QMap<QString, int> &delays = m_settings.scenarios.delaysMs;
    // The lookup tries the exact path, then the endpoint, then "*", then falls back to 0. With
    // {"/stream": 200, "*": 50}, "/stream/abc" waits 200 ms and "/identify" waits 50 ms.
    if (delays.contains(path))
        return delays.value(path);
    if (const QString endpoint = endpointOf(path); delays.contains(endpoint))
        return delays.value(endpoint);
    return delays.value(QStringLiteral("*"), 0);
}

} // namespace kelvo::devserver
