// SPDX-License-Identifier: Apache-2.0
// kelvo-devserver run as a program: options, configuration file, scenarios, the printed address.

#include "ServerClient.h"

#include "DevServerProgram.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Starts the program and waits for the line with its address; empty when it did not start.
QString start(QProcess &program, const QStringList &arguments)
{
    return kelvo::test::startDevServerProgram(program, QStringLiteral(KELVO_DEVSERVER_PROGRAM), arguments);
}

TEST(DevServerProgram, ServesTheConfigFileAndScenariosGivenOnTheCommandLine)
{
    QTemporaryFile config;
    ASSERT_TRUE(config.open());
    // Closing the file flushes it, so the program can read the whole JSON from the file name.
    config.write(
        R"({"config": {"recordingMode": "compact", "initialSkip": 4}, "clientId": "demo", "clientSecret": "pw"})");
    config.close();

    QProcess program;
    const QString url =
        start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"), config.fileName(),
                        QStringLiteral("--scenario"), QStringLiteral("http-500=/identify"), QStringLiteral("--quiet")});
    ASSERT_TRUE(url.startsWith(QLatin1String("http://127.0.0.1:")))
        << url.toStdString() << program.readAllStandardError().toStdString();

    kelvo::devserver::DevServer unused; // ServerClient wants a server for relative paths; full URLs here
    ServerClient client(unused);
    const Answer registered = client.send("POST", url + QStringLiteral("/users"),
                                          R"({"nationalCode":"0000000000","nationalCardSerialNumber":"A"})",
                                          {{"Content-Type", "application/json"}});
    ASSERT_EQ(registered.status, 200);
    const QJsonObject payload = registered.json().value("message").toObject();
    // The config object in the reply must match the file's config exactly.
    EXPECT_EQ(payload.value("config").toObject(), (QJsonObject{{"recordingMode", "compact"}, {"initialSkip", 4}}));
    const QJsonObject oauth = payload.value("oauthInformation").toObject();
    const QString access = oauth.value("access_token").toString();

    // The http-500 scenario was given on the command line, so identify gets 500.
    EXPECT_EQ(client.send("GET", url + QStringLiteral("/identify"), {}, {{"Authorization", bearer(access)}}).status,
              500);
    const Answer link =
        client.send("GET", url + QStringLiteral("/link/liveness"), {}, {{"Authorization", bearer(access)}});
    // recordingMode compact gives a stream link: the printed URL with http: replaced by ws:,
    // followed by /stream/.
    EXPECT_TRUE(link.json().value("message").toObject().value("link").toString().startsWith(
        QString(url).replace(QStringLiteral("http:"), QStringLiteral("ws:")) + QStringLiteral("/stream/")));
    // The refresh uses the client id and secret from the config file, sent as Basic credentials.
    const Answer refreshed =
        client.send("POST", url + QStringLiteral("/oauth/token"),
                    "grant_type=refresh_token&refresh_token=" + oauth.value("refresh_token").toString().toLatin1(),
                    {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Authorization", "Basic " + QByteArray("demo:pw").toBase64()}});
    EXPECT_EQ(refreshed.status, 200);

    // terminate() sends SIGTERM on Unix. The program must then exit normally with code 0.
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // SIGTERM ends the event loop cleanly
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(DevServerProgram, RefusesBadOptionsWithAMessage)
{
    // Each row is one bad invocation. Any of them must stop the program with exit code 2 and a
    // message on stderr.
    const QStringList cases[] = {
        {QStringLiteral("--scenario"), QStringLiteral("no-such-thing")},
        {QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("--config"), QStringLiteral("/nonexistent/config.json")},
        {QStringLiteral("--recording-mode"), QStringLiteral("Video")},
        {QStringLiteral("--bind"), QStringLiteral("not-an-address")},
        // Beyond loopback only with TLS, or when asked for in so many words.
        {QStringLiteral("--bind"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("--client-secret-file"), QStringLiteral("/nonexistent/secret")},
    };
    for (const QStringList &arguments : cases) {
        QProcess program;
        EXPECT_TRUE(start(program, arguments).isEmpty());
        // The program may already have exited while start() was waiting for its address. Waiting
        // only when it is still running avoids waiting on a finished process.
        if (program.state() != QProcess::NotRunning) {
            ASSERT_TRUE(program.waitForFinished(10000));
        }
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains("kelvo-devserver: ")) << arguments.join(u' ').toStdString();
    }
}

// One request written by hand, so that its Host header is exactly the test's; the status and body.
std::pair<int, QByteArray> raw(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A failed connection is reported as status 0 with an empty body.
    if (!socket.waitForConnected(5000))
        return {0, {}};
    socket.write(request);
    QByteArray answer;
    // Reads until the header block has ended and the body has reached its Content-Length.
    // Searching a lowercased copy keeps the same offsets, so the header name can match in any
    // case.
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        const qsizetype length = answer.toLower().indexOf("content-length: ");
        if (end >= 0 && length >= 0) {
            // The 16 skips the text "content-length: ". The number runs up to that header line's
            // CRLF.
            const int size = answer.mid(length + 16, answer.indexOf("\r\n", length) - length - 16).trimmed().toInt();
            if (answer.size() >= end + 4 + size)
                break;
        }
    }
    // For "HTTP/1.1 200 OK", the second space-separated word is 200. The body is everything after
    // the first blank line.
    return {answer.split(' ').value(1).toInt(), answer.mid(answer.indexOf("\r\n\r\n") + 4)};
}

// Exposed or not, the program answers only to its own names (a page whose DNS name was rebound to
// this machine gets 421), hands out the link under the name it was asked by, and reads the client
// password from a file when told to.
TEST(DevServerProgram, AnswersOnlyToItsOwnNamesAndReadsTheSecretFromAFile)
{
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    // The secret file ends with a newline, yet the refresh below succeeds with "s3cret-from-file",
    // so the program reads the secret without that newline.
    secret.write("s3cret-from-file\n");
    secret.close();
    QProcess program;
    const QString url =
        start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host-name"),
                        QStringLiteral("devbox.test"), QStringLiteral("--client-id"), QStringLiteral("demo"),
                        QStringLiteral("--client-secret-file"), secret.fileName(), QStringLiteral("--quiet")});
    ASSERT_FALSE(url.isEmpty()) << program.readAllStandardError().toStdString();
    const quint16 port = quint16(QUrl(url).port());
    const QByteArray body = R"({"nationalCode":"0000000000","nationalCardSerialNumber":"A"})";
    const auto registration = [&](const QByteArray &host) {
        return raw(port, "POST /users HTTP/1.1\r\nHost: " + host
                             + "\r\nContent-Type: application/json\r\n"
                               "Content-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    const QByteArray hostPort = ":" + QByteArray::number(port);
    EXPECT_EQ(registration("evil.example" + hostPort).first, 421);
    EXPECT_EQ(registration("127.0.0.2" + hostPort).first, 421);
    EXPECT_EQ(registration("127.0.0.1" + hostPort).first, 200);
    EXPECT_EQ(registration("localhost" + hostPort).first, 200);
    // DevBox.test is accepted, so the host name is matched without regard to case.
    const auto [status, answer] = registration("DevBox.test" + hostPort);
    ASSERT_EQ(status, 200);
    const QJsonObject oauth =
        QJsonDocument::fromJson(answer).object().value("message").toObject().value("oauthInformation").toObject();
    const QByteArray access = oauth.value("access_token").toString().toLatin1();
    const auto [linkStatus, link] = raw(port, "GET /link/liveness HTTP/1.1\r\nHost: devbox.test" + hostPort
                                                  + "\r\nAuthorization: bearer " + access + "\r\n\r\n");
    EXPECT_EQ(linkStatus, 200);
    EXPECT_TRUE(link.contains("\"ws://devbox.test" + hostPort + "/stream/")) << link.toStdString();
    const QByteArray form =
        "grant_type=refresh_token&refresh_token=" + oauth.value("refresh_token").toString().toLatin1();
    // The Host header differs from the one used at registration, and the refresh still succeeds
    // with the secret read from the file.
    const auto refresh = raw(port, "POST /oauth/token HTTP/1.1\r\nHost: 127.0.0.1" + hostPort
                                       + "\r\nContent-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic "
                                       + QByteArray("demo:s3cret-from-file").toBase64()
                                       + "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    EXPECT_EQ(refresh.first, 200) << refresh.second.toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
}

} // namespace
