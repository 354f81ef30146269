// SPDX-License-Identifier: Apache-2.0
// kelvo-devserver run as a program: options, configuration file, scenarios, the printed address.

#include "ServerClient.h"

#include "DevServerProgram.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryFile>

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
    EXPECT_EQ(payload.value("config").toObject(), (QJsonObject{{"recordingMode", "compact"}, {"initialSkip", 4}}));
    const QJsonObject oauth = payload.value("oauthInformation").toObject();
    const QString access = oauth.value("access_token").toString();

    EXPECT_EQ(client.send("GET", url + QStringLiteral("/identify"), {}, {{"Authorization", bearer(access)}}).status,
              500);
    const Answer link =
        client.send("GET", url + QStringLiteral("/link/liveness"), {}, {{"Authorization", bearer(access)}});
    EXPECT_TRUE(link.json().value("message").toObject().value("link").toString().startsWith(
        QString(url).replace(QStringLiteral("http:"), QStringLiteral("ws:")) + QStringLiteral("/stream/")));
    const Answer refreshed =
        client.send("POST", url + QStringLiteral("/oauth/token"),
                    "grant_type=refresh_token&refresh_token=" + oauth.value("refresh_token").toString().toLatin1(),
                    {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Authorization", "Basic " + QByteArray("demo:pw").toBase64()}});
    EXPECT_EQ(refreshed.status, 200);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // SIGTERM ends the event loop cleanly
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(DevServerProgram, RefusesBadOptionsWithAMessage)
{
    const QStringList cases[] = {
        {QStringLiteral("--scenario"), QStringLiteral("no-such-thing")},
        {QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("--config"), QStringLiteral("/nonexistent/config.json")},
        {QStringLiteral("--recording-mode"), QStringLiteral("Video")},
        {QStringLiteral("--bind"), QStringLiteral("not-an-address")},
    };
    for (const QStringList &arguments : cases) {
        QProcess program;
        EXPECT_TRUE(start(program, arguments).isEmpty());
        if (program.state() != QProcess::NotRunning) {
            ASSERT_TRUE(program.waitForFinished(10000));
        }
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains("kelvo-devserver: ")) << arguments.join(u' ').toStdString();
    }
}

} // namespace
