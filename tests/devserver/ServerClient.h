// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DevServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>

// A plain Qt HTTP client for the server under test: sends one request and waits for its end.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    qint64 milliseconds = 0;

    QJsonObject json() const;
};

class ServerClient {
public:
    explicit ServerClient(kelvo::devserver::DevServer &server) : m_server(server) {}

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    Answer send(const QByteArray &method, const QString &pathOrUrl, const QByteArray &body = {},
                const Headers &headers = {});
    Answer get(const QString &path, const QString &accessToken);
    // Multipart POST with one part "file".
    Answer upload(const QString &pathOrUrl, const QString &accessToken, const QByteArray &data,
                  const QByteArray &fileName, const QByteArray &mimeType);
    Answer registerUser(const QString &nationalCode, const QString &serial);
    Answer refresh(const QString &refreshToken, const QByteArray &basic = "dm9tZXJhOnBsaW50YQ==");

private:
    Answer wait(QNetworkReply *reply);

    kelvo::devserver::DevServer &m_server;
    QNetworkAccessManager m_manager;
};

QByteArray bearer(const QString &token);
QByteArray portraitPng();
QByteArray blankPng();
// Five seconds of the portrait drifting a few pixels to and fro, as the virtual camera films it:
// 640×480, 30 frames per second, H.264 Main, in an MP4 file made in `folder` with the ffmpeg
// program; empty (and a test failure) when that fails.
QString filmedPortrait(const QString &folder);
