// SPDX-License-Identifier: Apache-2.0
#include "NetworkTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/RunState.h"
#include "api/network/OriginPolicy.h"
#include "api/network/TlsPolicy.h"
#include "api/services/UserService.h"
#include "core/Settings.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// A bare HTTP/1.1 listener: keeps the head of every request it reads and answers through `answer`
// (nothing: the request waits).
class RawServer : public QObject {
public:
    // Listens on a port chosen by the system, since port 0 is passed to listen.
    QTcpServer server;
    // Request heads in arrival order, each without its closing blank line; tests clear it per
    // case.
    QList<QByteArray> heads;
    // Called once per connection with the first complete head. When unset, the request is left
    // unanswered.
    std::function<void(QTcpSocket *, const QByteArray &head)> answer;

    explicit RawServer(const QHostAddress &address = QHostAddress::LocalHost)
    {
        // The result is not checked here; CleartextGoesOnlyToThisMachine checks isListening for
        // its non-loopback address.
        server.listen(address, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            // Parenting each peer to this object deletes its socket with the server object.
            peer->setParent(this);
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
                // Bytes accumulate in a per-socket property, since a head may arrive across
                // several readyRead signals.
                QByteArray buffer = peer->property("buffer").toByteArray() + peer->readAll();
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                // Until "\r\n\r\n" arrives, the buffer is kept. After the answer, later bytes such
                // as a body only accumulate, so each connection records and answers one request.
                if (end < 0 || peer->property("answered").toBool()) {
                    peer->setProperty("buffer", buffer);
                    return;
                }
                peer->setProperty("answered", true);
                // Excludes the blank line: "GET /users HTTP/1.1\r\nHost: x\r\n\r\n" is stored as
                // "GET /users HTTP/1.1\r\nHost: x".
                const QByteArray head = buffer.left(end);
                heads.append(head);
                if (answer)
                    answer(peer, head);
            });
        });
    }
    QString base(const QString &host = QStringLiteral("127.0.0.1"), const char *scheme = "http") const
    {
        return QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), host).arg(server.serverPort());
    }
    // The second space-separated token of the request line, as "/start" from "POST /start
    // HTTP/1.1"; empty if there is none.
    static QByteArray path(const QByteArray &head) { return head.split(' ').value(1); }
};

// Every reply has an exact Content-Length and closes the connection. Each header in `headers` must
// end with "\r\n", as the redirect's Location does.
void reply(QTcpSocket *peer, const QByteArray &status, const QByteArray &headers, const QByteArray &body = {})
{
    peer->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n\r\n" + body);
    peer->disconnectFromHost();
}

// Keeps writing bytes as long as the peer takes them; `chunked` frames each write as a chunk.
void pourForever(QTcpSocket *peer, const QByteArray &head, bool chunked)
{
    peer->write(head);
    const QByteArray piece(64 * 1024, 'x');
    // Chunk framing puts the size in hex before the piece: 65536 bytes give "10000\r\n", the
    // piece, then "\r\n". No final zero-size chunk is ever sent, so the body never ends.
    const QByteArray framed = chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
    auto pour = [peer, framed] {
        // Refills only while fewer than four frames are queued, keeping the server's own buffer
        // bounded. bytesWritten runs this again as the queue drains.
        while (peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() < 4 * framed.size())
            peer->write(framed);
    };
    QObject::connect(peer, &QTcpSocket::bytesWritten, peer, pour);
    pour();
}

// Accepts statuses 200–299 as success and expects exactly one completion. A missing result yields
// a default-constructed one.
HttpStringResult get(HttpSession &session, const QString &url, const HttpHeaders &headers = {})
{
    const test::RequestOutcome outcome =
        test::await(session.request(url, HttpMethod::get, {}, ParameterEncoding::urlDefault, headers, {{200, 299}}));
    EXPECT_EQ(outcome.calls, 1);
    return outcome.result.value_or(HttpStringResult{});
}

QString detail(const HttpStringResult &result)
{
    // Empty for a success or for a result without an error.
    return result.error() ? result.error()->detail : QString();
}

class Trust : public test::NetworkTest {};

// An http address is used only on this machine; elsewhere it is refused before a connection is
// made, with a console line that names the setting which would allow it (the error itself names
// none: its text may reach the person).
TEST_F(Trust, CleartextGoesOnlyToThisMachine)
{
    QHostAddress own;
    // Keeps the last non-loopback IPv4 address found, so the listener is reached through an
    // address that is not loopback.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            own = address;
    }
    if (own.isNull())
        GTEST_SKIP() << "this machine has no address but loopback";
    RawServer away(own);
    ASSERT_TRUE(away.server.isListening());
    away.answer = [](QTcpSocket *peer, const QByteArray &) { reply(peer, "200 OK", {}, "{}"); };

    struct Case {
        const char *name;
        const char *allowCleartext; // the setting, or none
        bool pinned;
        const char *refusalNames; // empty: the request goes out
    };
    // Even with cleartext allowed, pinned keys refuse http to another machine, and the console
    // names the pin setting. The pin is 32 bytes encoded in base64.
    const Case cases[] = {
        {"nothing set", nullptr, false, OriginPolicy::allowCleartextKey},
        {"KelvoAllowCleartext=false", "false", false, OriginPolicy::allowCleartextKey},
        {"KelvoAllowCleartext=true", "true", false, ""},
        {"KelvoAllowCleartext=true, but keys pinned", "true", true, TlsPolicy::pinnedPublicKeysKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are removed first so each case sees only its own settings.
        Settings::remove(QLatin1String(OriginPolicy::allowCleartextKey));
        Settings::remove(QLatin1String(TlsPolicy::pinnedPublicKeysKey));
        if (c.allowCleartext)
            Settings::setValue(QLatin1String(OriginPolicy::allowCleartextKey), QLatin1String(c.allowCleartext));
        if (c.pinned)
            Settings::setValue(QLatin1String(TlsPolicy::pinnedPublicKeysKey),
                               QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        away.heads.clear();
        // Captured per case, since the setting's name appears only in the console.
        test::ConsoleCapture console;
        HttpSession session;
        const HttpStringResult result = get(session, away.base(own.toString()) + QStringLiteral("/users"));
        if (*c.refusalNames) {
            EXPECT_FALSE(result.isSuccess());
            ASSERT_TRUE(result.error());
            EXPECT_EQ(result.error()->kind, HttpError::Kind::Refused);
            EXPECT_EQ(codeName(Error(*result.error()).code()), codeName(Error::Code::AddressRefused));
            // Neither the detail nor the localized description may contain the word that begins
            // the setting names shown in the case names.
            EXPECT_FALSE(detail(result).contains(QLatin1String("Kelvo"))) << detail(result).toStdString();
            EXPECT_FALSE(Error(*result.error()).localizedDescription().contains(QLatin1String("Kelvo")));
            EXPECT_TRUE(console.contains(QLatin1String(c.refusalNames)));
            // An empty head list shows the refusal came before any request reached the listener.
            EXPECT_TRUE(away.heads.isEmpty()) << "the request left";
        } else {
            EXPECT_TRUE(result.isSuccess()) << detail(result).toStdString();
            EXPECT_EQ(away.heads.size(), 1);
        }
    }
    // Removed at the end so later tests see neither setting.
    Settings::remove(QLatin1String(OriginPolicy::allowCleartextKey));
    Settings::remove(QLatin1String(TlsPolicy::pinnedPublicKeysKey));
}

// A redirect is followed within the request's origin only: elsewhere, the request ends with a
// refusal and neither its Authorization nor its body goes anywhere.
TEST_F(Trust, RedirectsStayInTheirOrigin)
{
    RawServer origin;
    RawServer other;
    other.answer = [](QTcpSocket *peer, const QByteArray &) { reply(peer, "200 OK", {}, "{}"); };
    // Read when the answer runs, so each case sets it before sending its request.
    QString target;
    // Only /start redirects, with 307; any other path gets 200 with a JSON body.
    origin.answer = [&target](QTcpSocket *peer, const QByteArray &head) {
        if (RawServer::path(head) == "/start")
            reply(peer, "307 Temporary Redirect", "Location: " + target.toUtf8() + "\r\n");
        else
            reply(peer, "200 OK", {}, R"({"status": 200})");
    };
    AppConfig::sharedInstance().setServerPath(origin.base());
    OauthInformation tokens;
    tokens.accessToken = QStringLiteral("run-token");
    // The shared interceptor carries the token that a followed request must still present.
    AuthInterceptor::sharedInstance().setOauthInformation(tokens);

    struct Case {
        const char *name;
        std::function<QString()> target;
        bool followed;
    };
    // An origin is scheme, host and port together. Another port, the name "localhost" for the same
    // listener, and https on the same port each count as another origin.
    const Case cases[] = {
        {"another port", [&] { return other.base() + QStringLiteral("/landing"); }, false},
        {"another host name", [&] { return origin.base(QStringLiteral("localhost")) + QStringLiteral("/landing"); },
         false},
        {"http to https",
         [&] { return origin.base(QStringLiteral("127.0.0.1"), "https") + QStringLiteral("/landing"); }, false},
        {"within the origin", [&] { return origin.base() + QStringLiteral("/landing"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        target = c.target();
        origin.heads.clear();
        other.heads.clear();
        HttpSession session(SessionConfiguration::defaultConfiguration(), &AuthInterceptor::sharedInstance());
        // A POST with a JSON body: a 307 keeps the method and body when followed, so a foreign
        // target would receive both.
        const test::RequestOutcome outcome =
            test::await(session.request(origin.base() + QStringLiteral("/start"), HttpMethod::post,
                                        {{QStringLiteral("secret"), QStringLiteral("body")}}, ParameterEncoding::json,
                                        {}, {{200, 299}}));
        ASSERT_TRUE(outcome.result);
        // In no case does the other listener receive anything.
        EXPECT_TRUE(other.heads.isEmpty()) << other.heads.value(0).toStdString();
        if (c.followed) {
            EXPECT_TRUE(outcome.result->isSuccess()) << detail(*outcome.result).toStdString();
            ASSERT_EQ(origin.heads.size(), 2);
            // The followed request still carries the interceptor's token, written in lowercase as
            // "bearer".
            EXPECT_TRUE(origin.heads.last().contains("bearer run-token"));
        } else {
            EXPECT_FALSE(outcome.result->isSuccess());
            EXPECT_TRUE(detail(*outcome.result).contains(QLatin1String("redirect")))
                << detail(*outcome.result).toStdString();
            EXPECT_EQ(origin.heads.size(), 1); // "another host name" is this same listener
        }
    }
}

// A reply body is held in memory: one that announces or brings more than the cap ends the
// request as soon as it does, whatever its framing.
TEST_F(Trust, AReplyBodyIsCutOffAtTheCap)
{
    struct Case {
        const char *name;
        std::function<void(QTcpSocket *)> answer;
        bool accepted;
    };
    // Accepted cases build bodies of cap - 1 and cap bytes through int(), so the cap must fit in
    // an int.
    const qint64 cap = HttpSession::maximumBodyBytes;
    // "exactly the cap" is accepted, so only a body larger than the cap is refused.
    const Case cases[] = {
        {"100 MB announced, and pouring",
         [](QTcpSocket *peer) { pourForever(peer, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n", false); },
         false},
        {"endless chunks",
         [](QTcpSocket *peer) { pourForever(peer, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true); },
         false},
        {"no length, until the connection closes",
         [](QTcpSocket *peer) { pourForever(peer, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false); }, false},
        {"just under the cap", [cap](QTcpSocket *peer) { reply(peer, "200 OK", {}, QByteArray(int(cap - 1), 'x')); },
         true},
        {"exactly the cap", [cap](QTcpSocket *peer) { reply(peer, "200 OK", {}, QByteArray(int(cap), 'x')); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh listener per case keeps a peer still pouring from the previous case away from
        // this one.
        RawServer endless;
        endless.answer = [&c](QTcpSocket *peer, const QByteArray &) { c.answer(peer); };
        HttpSession session;
        QElapsedTimer clock;
        clock.start();
        const HttpStringResult result = get(session, endless.base() + QStringLiteral("/identify"));
        if (c.accepted) {
            ASSERT_TRUE(result.isSuccess()) << detail(result).toStdString();
            // At least cap - 1 characters: each accepted case's body arrives whole.
            EXPECT_GE(result.value()->size(), cap - 1);
        } else {
            EXPECT_FALSE(result.isSuccess());
            EXPECT_TRUE(detail(result).contains(QStringLiteral("larger than"))) << detail(result).toStdString();
            // The bound shows the request ended while the server was still writing, rather than
            // waiting for a close that never comes.
            EXPECT_LT(clock.elapsed(), 20000);
        }
    }
}

// Tokens belong to one run and one server: the end of the run forgets them with the configuration
// and the address, a refresh that returns after it stores nothing, and another server never gets
// the refresh token or the client credentials.
TEST_F(Trust, TokensBelongToTheirRunAndTheirServer)
{
    // Issues an access and a refresh token on the test's own server.
    const devserver::DevServer::Tokens issued = server.registerUser();
    OauthInformation tokens;
    tokens.accessToken = issued.accessToken;
    tokens.refreshToken = issued.refreshToken;

    {
        // (createModule() ends the run first, see the flow's SecondRun test; here the address is
        // changed underneath, and the refresh still goes nowhere but to the tokens' server.)
        SCOPED_TRACE("another server named without the run's end");
        devserver::DevServer other;
        ASSERT_TRUE(other.listen());
        AuthInterceptor::sharedInstance().setOauthInformation(tokens);
        // The address changes while the tokens are kept.
        AppConfig::sharedInstance().setServerPath(other.baseUrl());
        UserService service;
        int calls = 0;
        service.getLink([&](auto) { ++calls; }, [&](const Error &) { ++calls; });
        // awaitCalls waits for the one success or failure callback.
        test::awaitCalls(calls);
        // At least one request must have reached the other server, so the checks below examine
        // something.
        ASSERT_FALSE(other.requests().isEmpty());
        for (const devserver::RequestRecord &request : other.requests()) {
            SCOPED_TRACE(request.path.toStdString());
            for (const auto &header : request.headers)
                EXPECT_FALSE(header.second.contains(issued.refreshToken.toUtf8()));
            EXPECT_FALSE(request.body.contains(issued.refreshToken.toUtf8()));
            // No request to the other server is a token request.
            EXPECT_NE(request.path, QStringLiteral("/oauth/token"));
        }
    }
    {
        SCOPED_TRACE("the end of the run");
        AppConfig::sharedInstance().setServerPath(server.baseUrl());
        AuthInterceptor::sharedInstance().setOauthInformation(tokens);
        // A configuration is set so the check after the end can show it was cleared.
        AppConfig::sharedInstance().setConfig(Config{});
        RunState::end();
        EXPECT_FALSE(AuthInterceptor::sharedInstance().oauthInformation());
        EXPECT_FALSE(AppConfig::sharedInstance().config());
        EXPECT_TRUE(AppConfig::sharedInstance().serverPath().isEmpty());
    }
    {
        SCOPED_TRACE("a refresh still running when the run ends");
        AppConfig::sharedInstance().setServerPath(server.baseUrl());
        AuthInterceptor::sharedInstance().setOauthInformation(tokens);
        // Expired access tokens make getLink receive a 401 and start a refresh. The 1000 ms delay
        // on /oauth/token keeps that refresh pending while the run ends.
        server.expireAccessTokens();
        server.settings().scenarios.delaysMs[QStringLiteral("/oauth/token")] = 1000;
        UserService service;
        int calls = 0;
        service.getLink([&](auto) { ++calls; }, [&](const Error &) { ++calls; });
        // The 401 has come and the refresh is on its way.
        ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(QStringLiteral("/link/liveness")).isEmpty(); }));
        // 300 ms lets the refresh request reach the server, well within its 1000 ms delay.
        test::spin(300ms);
        RunState::end();
        // The pending request still reports exactly one callback after the run's end.
        test::awaitCalls(calls);
        test::spin(1500ms); // the refresh's answer would be stored by now
        EXPECT_FALSE(AuthInterceptor::sharedInstance().oauthInformation());
        // /link/liveness was requested only once, so the request was not retried after the run
        // ended.
        EXPECT_EQ(server.requestsTo(QStringLiteral("/link/liveness")).size(), 1) << "resent after the run's end";
    }
}

} // namespace
} // namespace kelvo
