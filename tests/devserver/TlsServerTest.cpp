// SPDX-License-Identifier: Apache-2.0
// The development server over TLS (HTTPS and WSS on one port), and the SDK's clients against it:
// the frame stream needs a trusted certificate like every request, and a server whose key
// matches no pin receives no byte after the TLS handshake.

#include "ServerClient.h"

#include "DevServerProgram.h"
#include "SdkStateGuard.h"
#include "TestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/HttpSession.h"
#include "api/network/TlsPolicy.h"
#include "core/Settings.h"
#include "media/FullStream.h"
#include "media/WebSocket.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using kelvo::devserver::DevServer;

namespace {

// Resolves a name inside the test data's tls folder. Every certificate, key and pin file below
// comes through here, including "missing.pem" and "missing.key", which the refusal cases expect
// not to exist.
QString fixture(const QString &name)
{
    return kelvo::test::testDataPath(QStringLiteral("tls/") + name);
}

// Reads "<name>.pin" beside the fixture and trims it, so a trailing newline in the file never
// becomes part of the pin. A failed open is recorded as a test failure, and the empty text is
// still returned.
QString pinOf(const QString &name)
{
    QFile file(fixture(name + QStringLiteral(".pin")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromLatin1(file.readAll().trimmed());
}

// Points the setting that TlsPolicy reads for trusted certificates at the test authority. Each
// test's SettingsSandbox keeps this value from reaching other tests.
void trustTheTestAuthority()
{
    kelvo::Settings::setValue(QLatin1String(kelvo::TlsPolicy::trustedCertificatesKey),
                              fixture(QStringLiteral("ca.pem")));
}

// Replaces the pinned-public-keys setting with the one pin of the named fixture, so any earlier
// pin is dropped.
void pin(const QString &name)
{
    kelvo::Settings::setValue(QLatin1String(kelvo::TlsPolicy::pinnedPublicKeysKey), pinOf(name));
}

// What the SDK's own HTTP session gets for one request.
kelvo::HttpStringResult fetch(kelvo::HttpMethod method, const QString &url, const kelvo::Parameters &parameters = {},
                              const QString &accessToken = {})
{
    kelvo::HttpSession session;
    std::optional<kelvo::HttpStringResult> result;
    kelvo::HttpHeaders headers;
    if (!accessToken.isEmpty())
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("bearer ") + accessToken);
    // A GET carries its parameters in the URL's default encoding; every other method sends them as
    // a JSON body.
    const auto encoding =
        method == kelvo::HttpMethod::get ? kelvo::ParameterEncoding::urlDefault : kelvo::ParameterEncoding::json;
    // The answer is captured by the callback into result, which the wait below polls while the
    // event loop runs.
    session.request(url, method, parameters, encoding, headers, {{100, 599}})
        ->responseString([&](const kelvo::HttpStringResult &answer) { result = answer; });
    // Waits up to 20 s. On timeout the test is marked failed and a default result is returned, so
    // callers' checks fail rather than read an empty optional.
    EXPECT_TRUE(kelvo::test::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(20)));
    return result.value_or(kelvo::HttpStringResult{});
}

QString errorText(const kelvo::HttpStringResult &result)
{
    // Gives an empty string when the result has no error, so it can be streamed after any
    // expectation without a check first.
    return result.error() ? kelvo::Error(*result.error()).localizedDescription() : QString();
}

TEST(TlsDevServer, ServesHttpsAndHandsOutSecureLinks)
{
    kelvo::test::SettingsSandbox settings;
    // The SDK session accepts the server's certificate only because the test authority is trusted
    // here.
    trustTheTestAuthority();
    DevServer server;
    QString error;
    // useTls must succeed before listen, so the server listens with TLS and its base URL uses
    // https.
    ASSERT_TRUE(server.useTls(fixture(QStringLiteral("server.pem")), fixture(QStringLiteral("server.key")), &error))
        << error.toStdString();
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(server.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));

    const kelvo::HttpStringResult registered =
        fetch(kelvo::HttpMethod::post, server.baseUrl() + QStringLiteral("/users"),
              {{"nationalCode", "0000000000"}, {"nationalCardSerialNumber", "A"}});
    EXPECT_EQ(registered.statusCode, 200) << errorText(registered).toStdString();

    const DevServer::Tokens tokens = server.registerUser();
    const QString host = server.baseUrl().mid(int(qstrlen("https")));
    // livenessLink reads recordingMode when it is called: "full" gives a wss stream link and
    // "video" gives an https upload link, both on the same host and port.
    server.settings().config[QStringLiteral("recordingMode")] = QStringLiteral("full");
    EXPECT_EQ(server.livenessLink(tokens.sessionId),
              QStringLiteral("wss") + host + QStringLiteral("/stream/") + tokens.sessionId);
    server.settings().config[QStringLiteral("recordingMode")] = QStringLiteral("video");
    EXPECT_EQ(server.livenessLink(tokens.sessionId),
              QStringLiteral("https") + host + QStringLiteral("/upload/") + tokens.sessionId);
}

TEST(TlsDevServer, RefusesACertificateOrKeyItCannotServeWithTheReason)
{
    struct Case {
        const char *certificate;
        const char *key;
        const char *reason;
    };
    // Each case pairs unusable files with the phrase useTls must put in error. The key file given
    // as the certificate has no certificate block, the certificate given as the key has no private
    // key, and the last pairing is one the server cannot serve with.
    const Case cases[] = {
        {"missing.pem", "server.key", "cannot read the TLS certificate"},
        {"server.key", "server.key", "no PEM certificate"},
        {"server.pem", "missing.key", "cannot read the TLS key"},
        {"server.pem", "server.pem", "no unencrypted PEM private key"},
        {"server.pem", "self-signed.key", "cannot serve TLS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " " + c.key);
        DevServer server;
        QString error;
        EXPECT_FALSE(server.useTls(fixture(QLatin1String(c.certificate)), fixture(QLatin1String(c.key)), &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // A refused useTls leaves the server without TLS.
        EXPECT_FALSE(server.usesTls());
    }
}

TEST(TlsDevServerProgram, PrintsAnHttpsAddressAndServesIt)
{
    kelvo::test::SettingsSandbox settings;
    trustTheTestAuthority();
    QProcess program;
    // Port 0 lets the system choose a free port. The URL is the address the program prints once it
    // is listening.
    const QString url =
        kelvo::test::startDevServerProgram(program, QStringLiteral(KELVO_DEVSERVER_PROGRAM),
                                           {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet"),
                                            QStringLiteral("--recording-mode"), QStringLiteral("full"),
                                            QStringLiteral("--tls-cert"), fixture(QStringLiteral("server.pem")),
                                            QStringLiteral("--tls-key"), fixture(QStringLiteral("server.key"))});
    ASSERT_TRUE(url.startsWith(QLatin1String("https://127.0.0.1:")))
        << url.toStdString() << program.readAllStandardError().toStdString();

    const kelvo::HttpStringResult registered =
        fetch(kelvo::HttpMethod::post, url + QStringLiteral("/users"),
              {{"nationalCode", "0000000000"}, {"nationalCardSerialNumber", "A"}});
    ASSERT_EQ(registered.statusCode, 200) << errorText(registered).toStdString();
    // The registration answer holds its data under "message", and the access token under
    // oauthInformation.access_token. That token authorises the link request below.
    const QJsonObject payload =
        QJsonDocument::fromJson(registered.value()->toUtf8()).object().value("message").toObject();
    const QString access = payload.value("oauthInformation").toObject().value("access_token").toString();
    const kelvo::HttpStringResult link =
        fetch(kelvo::HttpMethod::get, url + QStringLiteral("/link/liveness"), {}, access);
    ASSERT_EQ(link.statusCode, 200) << errorText(link).toStdString();
    // In full mode the link is the program's own origin with "https:" swapped for "wss:", followed
    // by "/stream/" and the session.
    EXPECT_TRUE(link.value()->contains(QString(url).replace(QLatin1String("https:"), QLatin1String("wss:"))
                                       + QStringLiteral("/stream/")))
        << link.value()->toStdString();

    // A terminate request must end the program within 5 s with exit code 0.
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(TlsDevServerProgram, RefusesUnusableTlsFilesWithAMessage)
{
    struct Case {
        QStringList arguments;
        const char *message;
    };
    // The first two cases give only half of the TLS pair; the others give both files, but one of
    // them is unusable.
    const Case cases[] = {
        {{QStringLiteral("--tls-cert"), fixture(QStringLiteral("server.pem"))}, "--tls-cert and --tls-key go together"},
        {{QStringLiteral("--tls-key"), fixture(QStringLiteral("server.key"))}, "--tls-cert and --tls-key go together"},
        {{QStringLiteral("--tls-cert"), fixture(QStringLiteral("missing.pem")), QStringLiteral("--tls-key"),
          fixture(QStringLiteral("server.key"))},
         "cannot read the TLS certificate"},
        {{QStringLiteral("--tls-cert"), fixture(QStringLiteral("server.pem")), QStringLiteral("--tls-key"),
          fixture(QStringLiteral("self-signed.key"))},
         "cannot serve TLS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess program;
        program.start(QStringLiteral(KELVO_DEVSERVER_PROGRAM),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0")} + c.arguments);
        // Each refusal must end the program on its own, with exit code 2 and nothing on standard
        // output (so no address is printed). The reason goes to standard error.
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
}

// A TLS server that completes every handshake and then only listens: whatever the client writes
// afterwards is counted. TLS 1.2, where the server's handshake is over before the client's, so
// the connection is counted even when the client drops it at once.
class ListeningTlsServer {
public:
    ListeningTlsServer()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // TLS 1.2 is forced for the reason given above the class.
        tls.setProtocol(QSsl::TlsV1_2);
        tls.setLocalCertificateChain(QSslCertificate::fromPath(fixture(QStringLiteral("server.pem"))));
        QFile key(fixture(QStringLiteral("server.key")));
        EXPECT_TRUE(key.open(QIODevice::ReadOnly));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        // No certificate is asked of the client; only the client's checks of this server are under
        // test.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            // QSslServer offers a connection only once its handshake is done, so each socket taken
            // here counts as one completed handshake.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++handshakes;
                // Bytes already buffered before the readyRead connection exists are taken at once;
                // later ones arrive through the handler.
                received += socket->readAll();
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { received += socket->readAll(); });
            }
        });
        // Listening on port 0 lets the system pick the port, which port() then reports.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }
    quint16 port() const { return m_server.serverPort(); }

    int handshakes = 0;
    QByteArray received;

private:
    QSslServer m_server;
};

// Keeps every event the WebSocket delivers, in order, so the test can inspect the first one.
class Events : public kelvo::WebSocketDelegate {
public:
    void didReceive(const kelvo::WebSocketEvent &event, kelvo::WebSocket *) override { events.push_back(event); }
    std::vector<kelvo::WebSocketEvent> events;
};

TEST(TlsPinning, AServerWhoseKeyMatchesNoPinReceivesNothingAfterTheHandshake)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    kelvo::test::SettingsSandbox settings;
    trustTheTestAuthority();
    // The server presents server.pem's key while only self-signed's key is pinned. The authority
    // trusts the certificate, so only the pin can refuse it.
    pin(QStringLiteral("self-signed"));
    for (const char *client : {"https", "wss"}) {
        SCOPED_TRACE(client);
        ListeningTlsServer server;
        const QString url = QStringLiteral("%1://127.0.0.1:%2/users").arg(QLatin1String(client)).arg(server.port());
        QString error;
        if (QByteArray(client) == "https") {
            error = errorText(fetch(kelvo::HttpMethod::post, url, {{"nationalCode", "0000000000"}}));
        } else {
            QNetworkRequest request{QUrl(url)};
            request.setRawHeader("Authorization", "bearer secret");
            // A transfer timeout of 5 s bounds the wait if the socket is never refused.
            request.setTransferTimeout(5000);
            kelvo::WebSocket socket(request);
            Events events;
            socket.setDelegate(&events);
            socket.connect();
            // The first event must be an error event that carries an error; a connect or text
            // event first would fail here.
            ASSERT_TRUE(kelvo::test::waitUntil([&] { return !events.events.empty(); }));
            const auto *failure = std::get_if<kelvo::websocket::ErrorEvent>(&events.events.front());
            ASSERT_TRUE(failure && failure->error);
            error = failure->error->localizedDescription();
        }
        EXPECT_TRUE(error.contains(QLatin1String("pinned"))) << error.toStdString();
        // Gives any late bytes 300 ms to reach the server before the counters are read.
        kelvo::test::spin(std::chrono::milliseconds(300));
        // Exactly one handshake and no bytes: the client finished the handshake, refused the key,
        // and sent no request.
        EXPECT_EQ(server.handshakes, 1);
        EXPECT_EQ(server.received, QByteArray());
    }
}

// The SDK's full-mode stream to a WSS link: sent and judged with the host's authority, refused
// without it or with a pin of another key, and then the server never sees the stream's request.
class WssStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a TLS backend or the ffmpeg program, the whole fixture is skipped.
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "needs the ffmpeg program";
        QString error;
        ASSERT_TRUE(server.useTls(fixture(QStringLiteral("server.pem")), fixture(QStringLiteral("server.key")), &error))
            << error.toStdString();
        ASSERT_TRUE(server.listen());
        // The run's server: its wss links are of its origin.
        kelvo::AppConfig::sharedInstance().setServerPath(server.baseUrl());
        // The same configuration goes to the server and to the SDK, so both agree on full mode and
        // a 5 s recording.
        const QJsonObject config{{"recordingMode", "full"},
                                 {"initialSkip", 10},
                                 {"coefficientSkip", 10},
                                 {"minimumSkip", 1},
                                 {"livenessRecordingTime", 5}};
        server.settings().config = config;
        kelvo::AppConfig::sharedInstance().setConfig(kelvo::Config::decode(config));
        tokens = server.registerUser();
        kelvo::OauthInformation oauth;
        oauth.accessToken = tokens.accessToken;
        // The shared interceptor carries the access token that the stream's requests are
        // authorised with.
        kelvo::AuthInterceptor::sharedInstance().setOauthInformation(oauth);
    }

    // Declared first: the SDK's stores are reset before the server starts and after it has gone.
    kelvo::test::SdkStateGuard state;
    DevServer server;
    DevServer::Tokens tokens;
    QTemporaryDir dir;
};

TEST_F(WssStream, NeedsATrustedCertificateAndAMatchingPin)
{
    // The clip is written into the fixture's temporary folder; an empty path means it could not be
    // made.
    const QString clip = filmedPortrait(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        const char *name;
        bool trusted;
        const char *pinned;  // the fixture whose key is pinned, or none
        const char *refusal; // empty: the stream passes
    };
    const Case cases[] = {
        {"trusted", true, nullptr, ""},
        {"trusted and pinned", true, "server", ""},
        {"not trusted", false, nullptr, "not trusted"},
        {"pinned to another key", true, "self-signed", "pinned"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Logs are cleared so the request and stream checks see only this case's traffic.
        server.clearLogs();
        // Both settings are removed before each case, so trust and pin come only from the case's
        // own fields.
        kelvo::Settings::remove(QLatin1String(kelvo::TlsPolicy::trustedCertificatesKey));
        kelvo::Settings::remove(QLatin1String(kelvo::TlsPolicy::pinnedPublicKeysKey));
        if (c.trusted)
            trustTheTestAuthority();
        if (c.pinned)
            pin(QLatin1String(c.pinned));

        int successes = 0;
        QStringList failures;
        kelvo::FullStream stream([&] { ++successes; },
                                 [&](const kelvo::Error &error) { failures.append(error.localizedDescription()); });
        stream.send(QUrl::fromLocalFile(clip), server.livenessLink(tokens.sessionId));
        // Either callback ends the wait. The 120 s bound allows for encoding and sending the clip.
        ASSERT_TRUE(kelvo::test::waitUntil([&] { return successes + failures.size() > 0; }, std::chrono::seconds(120)));
        if (!*c.refusal) {
            EXPECT_EQ(successes, 1) << failures.join(u'\n').toStdString();
            // One stream is logged by the server, and the liveness verdict on it must then be 200.
            ASSERT_TRUE(kelvo::test::waitUntil([&] { return server.streams().size() == 1; }));
            const kelvo::HttpStringResult liveness =
                fetch(kelvo::HttpMethod::get, server.baseUrl() + QStringLiteral("/livenessCheck"), {},
                      tokens.accessToken);
            EXPECT_EQ(liveness.statusCode, 200)
                << (liveness.value() ? *liveness.value() : errorText(liveness)).toStdString();
            continue;
        }
        EXPECT_EQ(successes, 0);
        ASSERT_FALSE(failures.isEmpty());
        EXPECT_TRUE(failures.first().contains(QLatin1String(c.refusal))) << failures.first().toStdString();
        // After a refusal, 200 ms are given for anything late. The server must have logged no
        // request and no stream.
        kelvo::test::spin(std::chrono::milliseconds(200));
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_TRUE(server.streams().isEmpty());
    }
}

} // namespace
