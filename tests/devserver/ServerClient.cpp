// SPDX-License-Identifier: Apache-2.0
#include "ServerClient.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

QJsonObject Answer::json() const
{
    // A body that is not valid JSON or not an object yields an empty object rather than an error.
    return QJsonDocument::fromJson(body).object();
}

// Runs the event loop for up to 20 seconds until the reply finishes. The time is measured from
// this call, after the request was already issued. The reply is released with deleteLater, so
// callers get only the copied status, body and error.
Answer ServerClient::wait(QNetworkReply *reply)
{
    QElapsedTimer clock;
    clock.start();
    kelvo::test::waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(20));
    Answer answer;
    answer.milliseconds = clock.elapsed();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.error = reply->error();
    reply->deleteLater();
    return answer;
}

Answer ServerClient::send(const QByteArray &method, const QString &pathOrUrl, const QByteArray &body,
                          const Headers &headers)
{
    // A path that starts with '/' is appended to the server's base URL, so "/users" becomes
    // baseUrl + "/users". Anything else is used as a full URL.
    QNetworkRequest request(QUrl(pathOrUrl.startsWith(u'/') ? m_server.baseUrl() + pathOrUrl : pathOrUrl));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return wait(m_manager.sendCustomRequest(request, method, body));
}

Answer ServerClient::get(const QString &path, const QString &accessToken)
{
    // The body is empty and the only header is the bearer authorization.
    return send("GET", path, {}, {{"Authorization", bearer(accessToken)}});
}

Answer ServerClient::upload(const QString &pathOrUrl, const QString &accessToken, const QByteArray &data,
                            const QByteArray &fileName, const QByteArray &mimeType)
{
    // The multipart object must outlive this call until the upload completes. Parenting it to the
    // reply below frees it together with the reply after wait().
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // The file name is inserted verbatim between quotes in the Content-Disposition header.
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=\"" + fileName + "\""));
    part.setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
    part.setBody(data);
    multipart->append(part);
    QNetworkRequest request(QUrl(pathOrUrl.startsWith(u'/') ? m_server.baseUrl() + pathOrUrl : pathOrUrl));
    request.setRawHeader("Authorization", bearer(accessToken));
    QNetworkReply *reply = m_manager.post(request, multipart);
    multipart->setParent(reply);
    return wait(reply);
}

Answer ServerClient::registerUser(const QString &nationalCode, const QString &serial)
{
    const QJsonObject body{{"nationalCode", nationalCode}, {"nationalCardSerialNumber", serial}};
    return send("POST", QStringLiteral("/users"), QJsonDocument(body).toJson(), {{"Content-Type", "application/json"}});
}

Answer ServerClient::refresh(const QString &refreshToken, const QByteArray &basic)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refreshToken);
    // The form is URL-encoded into the body. `basic` is used as given after "Basic ", so it must
    // already be encoded.
    return send("POST", QStringLiteral("/oauth/token"), form.toString(QUrl::FullyEncoded).toUtf8(),
                {{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "Basic " + basic}});
}

QByteArray bearer(const QString &token)
{
    // The scheme is written in lowercase, and the token is converted to Latin-1.
    return "bearer " + token.toLatin1();
}

QByteArray portraitPng()
{
    QFile file(kelvo::test::testDataPath(QStringLiteral("face-portrait.png")));
    // A missing or unreadable data file yields an empty array instead of a failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray blankPng()
{
    // A uniform gray 320×240 image with no face in it.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString filmedPortrait(const QString &folder)
{
    // The clip always has the same name in `folder`, and -y overwrites an earlier one.
    const QString clip = folder + QStringLiteral("/portrait.mp4");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // The single image loops. It is scaled to 440×440, padded onto 720×540 at offset 140,50, then
    // cropped to a 640×480 window. The window's x moves between 15 and 65 with a 2.5-second
    // period, and its y between 15 and 45 with a 3.3-second period. The face spans 140–580 by
    // 50–490, so it always stays whole inside the window. 150 frames at 30 per second make five
    // seconds.
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-v",         "error",
         "-y",         "-nostdin",
         "-loop",      "1",
         "-framerate", "30",
         "-i",         kelvo::test::testDataPath(QStringLiteral("face-portrait.png")),
         "-vf",        "scale=440:440,pad=720:540:140:50,crop=640:480:'40+25*sin(2*PI*t/2.5)':'30+15*sin(2*PI*t/3.3)'",
         "-frames:v",  "150",
         "-c:v",       "libx264",
         "-profile:v", "main",
         "-b:v",       "1998848",
         "-pix_fmt",   "yuv420p",
         clip});
    // A timeout of 120 seconds or a nonzero exit reports the merged ffmpeg output as a non-fatal
    // test failure and returns an empty path.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg: " << ffmpeg.readAll().toStdString();
        return {};
    }
    return clip;
}
