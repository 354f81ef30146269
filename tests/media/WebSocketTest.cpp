#include "TestSupport.h"

#include "core/MainQueue.h"
#include "media/WebSocket.h"

#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

using test::waitUntil;

// Records every event with the thread it arrived on.
class Recorder : public WebSocketDelegate {
public:
    std::vector<WebSocketEvent> events;
    bool allOnMainThread = true;

    void didReceive(const WebSocketEvent &event, WebSocket *) override
    {
        allOnMainThread = allOnMainThread && MainQueue::isMainThread();
        events.push_back(event);
    }
    template <class Kind>
    int count() const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [](const WebSocketEvent &e) { return std::holds_alternative<Kind>(e); }));
    }
    template <class Kind>
    const Kind *last() const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (auto *kind = std::get_if<Kind>(&*it))
                return kind;
        }
        return nullptr;
    }
};

// A QWebSocketServer on loopback that keeps its peers and what they sent.
class EchoServer : public QObject {
public:
    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> peers;
    QList<QByteArray> binaries;
    QStringList texts;
    bool peerClosed = false;
    QWebSocketProtocol::CloseCode peerCloseCode = QWebSocketProtocol::CloseCodeNormal;

    EchoServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *peer = server.nextPendingConnection();
            peers.append(peer);
            QObject::connect(peer, &QWebSocket::binaryMessageReceived, this,
                             [this](const QByteArray &data) { binaries.append(data); });
            QObject::connect(peer, &QWebSocket::textMessageReceived, this,
                             [this](const QString &text) { texts.append(text); });
            QObject::connect(peer, &QWebSocket::disconnected, this, [this, peer] {
                peerClosed = true;
                peerCloseCode = peer->closeCode();
            });
        });
    }
    QNetworkRequest request(int timeoutMs = 5000) const
    {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket?x=1").arg(server.serverPort())));
        request.setRawHeader("Authorization", "bearer abc");
        request.setRawHeader("User-Agent", "okhttp");
        request.setTransferTimeout(timeoutMs);
        return request;
    }
};

struct Connection {
    EchoServer server;
    Recorder recorder;
    WebSocket socket{server.request(), false};

    Connection()
    {
        socket.setDelegate(&recorder);
        socket.connect();
        EXPECT_TRUE(waitUntil([&] { return recorder.count<websocket::Connected>() == 1 && server.peers.size() == 1; }));
    }
};

TEST(WebSocket, HandshakeCarriesTheRequestAndMessagesFlowBothWays)
{
    Connection c;
    ASSERT_EQ(c.server.peers.size(), 1);
    const QNetworkRequest seen = c.server.peers.first()->request();
    EXPECT_EQ(seen.url().path(), QStringLiteral("/socket"));
    EXPECT_EQ(seen.url().query(), QStringLiteral("x=1"));
    EXPECT_EQ(seen.rawHeader("Authorization"), QByteArray("bearer abc"));
    EXPECT_EQ(seen.rawHeader("User-Agent"), QByteArray("okhttp"));

    // Completions run later, on the main queue, in write order.
    QStringList completions;
    c.socket.writePing(QByteArray("\x07\0\0\0\0\0\0\0", 8), [&] { completions << "ping"; });
    c.socket.write(QByteArray("image"), [&] { completions << "binary"; });
    c.socket.write(QStringLiteral("{\"li\": []}"), [&] { completions << "text"; });
    c.socket.write(QByteArray("no completion"));
    EXPECT_TRUE(completions.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return completions.size() == 3 && c.server.binaries.size() == 2; }));
    EXPECT_EQ(completions, (QStringList{"ping", "binary", "text"}));
    EXPECT_EQ(c.server.binaries, (QList<QByteArray>{"image", "no completion"}));
    ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Pong>() == 1 && c.server.texts.size() == 1; }));
    EXPECT_EQ(c.recorder.last<websocket::Pong>()->payload, QByteArray("\x07\0\0\0\0\0\0\0", 8));

    // What the server sends arrives as text and binary events.
    c.server.peers.first()->sendTextMessage(QStringLiteral("hello"));
    c.server.peers.first()->sendBinaryMessage(QByteArray("\x01\x02", 2));
    ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Binary>() == 1; }));
    EXPECT_EQ(c.recorder.last<websocket::Text>()->string, QStringLiteral("hello"));
    EXPECT_EQ(c.recorder.last<websocket::Binary>()->data, QByteArray("\x01\x02", 2));

    // An empty ping comes back as a pong without payload.
    c.socket.writePing({});
    ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Pong>() == 2; }));
    EXPECT_FALSE(c.recorder.last<websocket::Pong>()->payload.has_value());
    EXPECT_TRUE(c.recorder.allOnMainThread);
}

TEST(WebSocket, OwnDisconnectEndsAsCancelledAndPeerCloseAsDisconnected)
{
    {
        Connection c;
        c.socket.disconnect(1000);
        ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Cancelled>() == 1 && c.server.peerClosed; }));
        test::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(c.recorder.count<websocket::Disconnected>(), 0);
        EXPECT_EQ(c.recorder.count<websocket::ErrorEvent>(), 0);
        EXPECT_EQ(c.server.peerCloseCode, QWebSocketProtocol::CloseCodeNormal);
        // Writes after the end are dropped and complete nothing.
        bool completed = false;
        c.socket.write(QByteArray("late"), [&] { completed = true; });
        test::spin(std::chrono::milliseconds(20));
        EXPECT_FALSE(completed);
    }
    {
        Connection c;
        c.server.peers.first()->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
        ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Disconnected>() == 1; }));
        EXPECT_EQ(c.recorder.last<websocket::Disconnected>()->code, 1001);
        EXPECT_EQ(c.recorder.last<websocket::Disconnected>()->reason, QStringLiteral("bye"));
        test::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(c.recorder.count<websocket::Cancelled>(), 0);
        EXPECT_EQ(c.recorder.count<websocket::ErrorEvent>(), 0);
    }
}

TEST(WebSocket, FailedOpeningsEndAsOneErrorEvent)
{
    struct Case {
        const char *name;
        std::function<QNetworkRequest(QTcpServer &)> request;
        bool timedOut;
    };
    QTcpServer silent;  // accepts the connection and never answers the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost, 0));
    const quint16 refusedPort = closedPort.serverPort();
    closedPort.close();

    const Case cases[] = {
        {"handshake never answered",
         [](QTcpServer &server) {
             QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
             request.setTransferTimeout(300);
             return request;
         },
         true},
        {"connection refused",
         [refusedPort](QTcpServer &) {
             return QNetworkRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(refusedPort)));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        WebSocket socket(c.request(silent), false);
        socket.setDelegate(&recorder);
        socket.connect();
        ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::ErrorEvent>() == 1; }));
        test::spin(std::chrono::milliseconds(100));
        EXPECT_EQ(recorder.events.size(), 1u);
        const auto *error = recorder.last<websocket::ErrorEvent>();
        ASSERT_TRUE(error->error.has_value());
        ASSERT_TRUE(error->error->isHttp());
        EXPECT_EQ(error->error->http()->kind == HttpError::Kind::TimedOut, c.timedOut);
    }
}

TEST(WebSocket, NothingArrivesAfterTheClientHasGone)
{
    Recorder recorder;
    EchoServer server;
    {
        WebSocket socket(server.request(), false);
        socket.setDelegate(&recorder);
        socket.connect();
        ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::Connected>() == 1; }));
        socket.writePing(QByteArray(8, '\0'), [&] { ADD_FAILURE() << "completion after the client went"; });
    }
    test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.events.size(), 1u);
}

} // namespace
} // namespace kelvo
