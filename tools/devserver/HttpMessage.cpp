// SPDX-License-Identifier: Apache-2.0
#include "HttpMessage.h"

#include <QDateTime>
#include <QJsonDocument>

namespace kelvo::devserver {

// Scans the list in order, so when a header repeats, the first match wins. An absent header gives
// an empty array, which looks the same as a header sent with an empty value.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The content type keeps its default of application/json. No extra headers are added, and the
// connection stays open.
HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

HttpResponse HttpResponse::message(int status, const QString &message, const QString &path)
{
    // The timestamp is taken when the reply is built, not when the request arrived.
    return json(status,
                compactJson({{"status", status}, {"message", message}, {"path", path}, {"timestamp", timestamp()}}));
}

QString timestamp()
{
    // ISO 8601 with milliseconds; because the time is UTC, the text ends in Z.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray reasonPhrase(int status)
{
    // Only the statuses below have their own phrase. Any other code gets the generic word
    // "Status", so the status line still has a phrase.
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace kelvo::devserver
