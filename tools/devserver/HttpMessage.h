// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace kelvo::devserver {

// One HTTP header list, kept in arrival order; names compare case-insensitively.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

QByteArray headerValue(const HeaderList &headers, const QByteArray &name);

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QString path;      // decoded path, no query
    QByteArray query;  // raw query, no '?'
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    HeaderList extraHeaders;
    bool closeConnection = false; // close the connection after this answer

    static HttpResponse json(int status, const QByteArray &body);
    // The server's flat reply record: {"status", "message", "path", "timestamp"}.
    static HttpResponse message(int status, const QString &message, const QString &path);
};

// Now, in UTC, as the replies' "timestamp" carries it.
QString timestamp();
QByteArray compactJson(const QJsonObject &object);

QByteArray reasonPhrase(int status);

} // namespace kelvo::devserver
