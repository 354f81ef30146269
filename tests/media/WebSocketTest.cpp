// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"
#include "ThrottlingProxy.h"

#include "core/MainQueue.h"
#include "media/WebSocket.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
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
    // Every event in arrival order; count() and last() search it by alternative type.
    std::vector<WebSocketEvent> events;
    // Latches to false as soon as one event arrives off the main thread, so a single stray
    // delivery fails the check at the end of a test.
    bool allOnMainThread = true;

    void didReceive(const WebSocketEvent &event, WebSocket *) override
    {
        allOnMainThread = allOnMainThread && MainQueue::isMainThread();
        events.push_back(event);
    }
    template <class Kind>
    int count() const
    {
        // Counts the events that hold the alternative Kind of the WebSocketEvent variant.
        return int(std::count_if(events.begin(), events.end(),
                                 [](const WebSocketEvent &e) { return std::holds_alternative<Kind>(e); }));
    }
    template <class Kind>
    const Kind *last() const
    {
        // Walks backwards so the newest event of that kind wins. The returned pointer points into
        // events and is invalidated by a later push_back that reallocates the vector.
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
    // Set by the disconnected handler of any peer, together with that peer's close code. The
    // default Normal is only meaningful once peerClosed is true.
    bool peerClosed = false;
    QWebSocketProtocol::CloseCode peerCloseCode = QWebSocketProtocol::CloseCodeNormal;

    EchoServer()
    {
        // Port 0 lets the system pick a free port. request() later reads it back through
        // serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *peer = server.nextPendingConnection();
            peers.append(peer);
            // Each peer gets its own handlers, all bound to this object, appending to the shared
            // lists in the order the frames arrive.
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
    ~EchoServer() override
    {
        // nextPendingConnection() hands each peer over to us.
        for (QWebSocket *peer : std::as_const(peers))
            peer->disconnect(this);
        qDeleteAll(peers);
    }
    QNetworkRequest request(int timeoutMs = 5000) const
    {
        // The path, query and both headers are what the handshake test later reads back from the
        // server side of the connection.
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket?x=1").arg(server.serverPort())));
        request.setRawHeader("Authorization", "bearer abc");
        request.setRawHeader("User-Agent", "okhttp");
        // The transfer timeout travels with the request into WebSocket. 5000 ms is the default
        // here and is long enough for every loopback test that uses it.
        request.setTransferTimeout(timeoutMs);
        return request;
    }
};

// Members are built in declaration order: server must come before socket, whose initializer calls
// server.request(), and the socket is destroyed first on the way out.
struct Connection {
    EchoServer server;
    Recorder recorder;
    WebSocket socket{server.request()};

    Connection()
    {
        socket.setDelegate(&recorder);
        socket.connect();
        // Waits for both sides: the client's Connected event and the server's accepted peer. Tests
        // can then use peers.first() at once.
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
    // An 8-byte ping payload, compared byte for byte with the pong at the end of this block.
    c.socket.writePing(QByteArray("\x07\0\0\0\0\0\0\0", 8), &c.recorder, [&] { completions << "ping"; });
    c.socket.write(QByteArray("image"), &c.recorder, [&] { completions << "binary"; });
    c.socket.write(QStringLiteral("{\"li\": []}"), &c.recorder, [&] { completions << "text"; });
    // A write with neither receiver nor completion still goes out. It is the second binary the
    // server expects below.
    c.socket.write(QByteArray("no completion"));
    // Nothing has completed yet, because completions are deferred to the event loop rather than
    // called inside write().
    EXPECT_TRUE(completions.isEmpty());
    // Three completions, since the fourth write has none, and two binaries: "image" and "no
    // completion".
    ASSERT_TRUE(waitUntil([&] { return completions.size() == 3 && c.server.binaries.size() == 2; }));
    EXPECT_EQ(completions, (QStringList{"ping", "binary", "text"}));
    EXPECT_EQ(c.server.binaries, (QList<QByteArray>{"image", "no completion"}));
    ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Pong>() == 1 && c.server.texts.size() == 1; }));
    EXPECT_EQ(c.recorder.last<websocket::Pong>()->payload, QByteArray("\x07\0\0\0\0\0\0\0", 8));

    // What the server sends arrives as text and binary events.
    c.server.peers.first()->sendTextMessage(QStringLiteral("hello"));
    c.server.peers.first()->sendBinaryMessage(QByteArray("\x01\x02", 2));
    // Waiting for the binary alone is enough: the peer sent the text first on the same connection,
    // so it has already been recorded.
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
        // 1000 is the normal close code the server is expected to see below.
        c.socket.disconnect(1000);
        ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Cancelled>() == 1 && c.server.peerClosed; }));
        // Gives any late Disconnected or ErrorEvent time to show up, so that their counts of zero
        // mean something.
        test::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(c.recorder.count<websocket::Disconnected>(), 0);
        EXPECT_EQ(c.recorder.count<websocket::ErrorEvent>(), 0);
        EXPECT_EQ(c.server.peerCloseCode, QWebSocketProtocol::CloseCodeNormal);
        // Writes after the end are dropped and complete nothing.
        bool completed = false;
        // The completion captures a local by reference; it must never run, which the short spin
        // then checks.
        c.socket.write(QByteArray("late"), &c.recorder, [&] { completed = true; });
        test::spin(std::chrono::milliseconds(20));
        EXPECT_FALSE(completed);
    }
    {
        Connection c;
        // The server closes first, with 1001 (going away) and a reason. Both must reach the
        // delegate unchanged in one Disconnected event.
        c.server.peers.first()->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
        ASSERT_TRUE(waitUntil([&] { return c.recorder.count<websocket::Disconnected>() == 1; }));
        EXPECT_EQ(c.recorder.last<websocket::Disconnected>()->code, 1001);
        EXPECT_EQ(c.recorder.last<websocket::Disconnected>()->reason, QStringLiteral("bye"));
        test::spin(std::chrono::milliseconds(50));
        // A close started by the peer never also ends as Cancelled.
        EXPECT_EQ(c.recorder.count<websocket::Cancelled>(), 0);
        EXPECT_EQ(c.recorder.count<websocket::ErrorEvent>(), 0);
    }
}

// On a slow link our messages are still on their way when we close: the end comes once the
// server has answered the close, so it has read every one of them, never when they were only
// handed to the system (the server's next request would overtake them).
TEST(WebSocket, OwnDisconnectEndsOnceTheServerHasReadEverySentMessage)
{
    EchoServer server;
    test::ThrottlingProxy::Shape shape;
    // Only the client-to-server direction is throttled, plus 50 ms of latency, so the writes below
    // pile up in the proxy.
    shape.upBytesPerSecond = test::ThrottlingProxy::kbit(1000);
    shape.delayMs = 50;
    test::ThrottlingProxy proxy(server.server.serverPort(), shape);
    ASSERT_TRUE(proxy.isListening());
    QNetworkRequest request = server.request();
    QUrl url = request.url();
    // Same path, query and headers as server.request(), but sent through the proxy port.
    url.setPort(proxy.port());
    request.setUrl(url);
    Recorder recorder;
    WebSocket socket(request);
    socket.setDelegate(&recorder);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::Connected>() == 1; }));

    const int messages = 8; // 240 KB: about two seconds at 1 Mbit/s
    for (int i = 0; i < messages; ++i)
        socket.write(QByteArray(30 * 1024, char('a' + i)));
    // Closes while nearly all of the 240 KB is still queued behind the throttle.
    socket.disconnect();
    bool lateWriteCompleted = false;
    // Issued after disconnect(), so it must be dropped and its completion never run, just like the
    // writes after the end in the previous test.
    socket.write(QByteArray("after the close"), &recorder, [&] { lateWriteCompleted = true; });
    qsizetype readAtTheEnd = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Captures how much the server had read at the moment Cancelled is first seen. Once
            // set, readAtTheEnd stays at or above zero and the wait ends.
            if (recorder.count<websocket::Cancelled>() == 1)
                readAtTheEnd = server.binaries.size();
            return readAtTheEnd >= 0;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(readAtTheEnd, messages);
    EXPECT_EQ(recorder.count<websocket::ErrorEvent>(), 0);
    EXPECT_EQ(recorder.count<websocket::Disconnected>(), 0);
    EXPECT_FALSE(lateWriteCompleted);
    EXPECT_TRUE(waitUntil([&] { return server.peerClosed; }));
    EXPECT_EQ(server.peerCloseCode, QWebSocketProtocol::CloseCodeNormal);
    // Still eight, so the late "after the close" write never reached the server.
    EXPECT_EQ(server.binaries.size(), messages); // nothing written after the close
}

TEST(WebSocket, FailedOpeningsEndAsOneErrorEvent)
{
    struct Case {
        const char *name;
        std::function<QNetworkRequest(QTcpServer &)> request;
        // Whether the single ErrorEvent must be of kind TimedOut (true) or of another HTTP kind
        // (false).
        bool timedOut;
    };
    // Connections to this server complete at the TCP level, but it never reads or answers, so only
    // the transfer timeout can end the handshake.
    QTcpServer silent; // accepts the connection and never answers the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost, 0));
    // Binding and then closing yields a port number with nothing listening on it, so a connect
    // there is refused.
    const quint16 refusedPort = closedPort.serverPort();
    closedPort.close();

    const Case cases[] = {
        {"handshake never answered",
         [](QTcpServer &server) {
             QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
             // 300 ms keeps the timed-out case short.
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
        // Both cases get the silent server; the refused case ignores it and uses refusedPort.
        WebSocket socket(c.request(silent));
        socket.setDelegate(&recorder);
        socket.connect();
        ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::ErrorEvent>() == 1; }));
        // After the error, no second event may follow: exactly one event, and no Connected before
        // it.
        test::spin(std::chrono::milliseconds(100));
        EXPECT_EQ(recorder.events.size(), 1u);
        const auto *error = recorder.last<websocket::ErrorEvent>();
        ASSERT_TRUE(error->error.has_value());
        ASSERT_TRUE(error->error->isHttp());
        // Compares the kind against the case's flag: TimedOut for the silent server, any other
        // HTTP kind for the refused port.
        EXPECT_EQ(error->error->http()->kind == HttpError::Kind::TimedOut, c.timedOut);
    }
}

TEST(WebSocket, NothingArrivesAfterTheClientHasGone)
{
    // Declared before the inner scope, so the recorder outlives the socket and can show that
    // nothing arrived after the socket went.
    Recorder recorder;
    EchoServer server;
    {
        WebSocket socket(server.request());
        socket.setDelegate(&recorder);
        socket.connect();
        ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::Connected>() == 1; }));
        // The ping is still in flight when the socket is destroyed at the closing brace; its pong
        // and completion must both be dropped.
        socket.writePing(QByteArray(8, '\0'), &recorder, [&] { ADD_FAILURE() << "completion after the client went"; });
    }
    test::spin(std::chrono::milliseconds(100));
    // Only the Connected event recorded before the socket was destroyed.
    EXPECT_EQ(recorder.events.size(), 1u);
}

// A completion belongs to its receiver, as a slot does: once the receiver has gone it is dropped
// (it would reach an object that is no more), while the connection and the completions of
// others carry on.
TEST(WebSocket, ACompletionWhoseReceiverHasGoneIsDropped)
{
    Connection c;
    // A plain QObject serving only as the receiver. It is deleted before the event loop gets a
    // chance to run either completion.
    auto *receiver = new QObject;
    QStringList completions;
    c.socket.writePing(QByteArray(8, '\0'), receiver, [&] { completions << "receiver gone"; });
    c.socket.write(QByteArray("image"), &c.recorder, [&] { completions << "receiver kept"; });
    delete receiver;
    // The ping itself went out and was answered.
    ASSERT_TRUE(waitUntil([&] {
        // The pong proves that the ping whose receiver is gone was still sent, and the binary that
        // the other write went through.
        return !completions.isEmpty() && c.server.binaries.size() == 1 && c.recorder.count<websocket::Pong>() == 1;
    }));
    // Leaves time for the dropped completion to show up, were it delivered late.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(completions, QStringList{"receiver kept"});
}

// Completes the opening handshake by hand and then ignores everything, the close included.
class DeafServer : public QObject {
public:
    QTcpServer server;
    // Filled in arrival order, so another handler connected after this one to newConnection finds
    // the new peer at last().
    QList<QTcpSocket *> peers;

    DeafServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            peers.append(peer);
            // A handler per peer. Each chunk read that does not hold the key header is thrown
            // away, close frames included.
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                static const QByteArray marker = "Sec-WebSocket-Key: ";
                const QByteArray request = peer->readAll();
                const qsizetype at = request.indexOf(marker);
                if (at < 0)
                    return; // frames after the handshake: ignored
                // The client key runs from just after the marker to the end of its header line.
                const QByteArray key =
                    request.mid(at + marker.size(), request.indexOf("\r\n", at) - at - marker.size());
                // Computes the handshake accept value the protocol requires: the SHA-1 of the key
                // followed by the fixed WebSocket GUID, in base64.
                const QByteArray accept =
                    QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                        .toBase64();
                peer->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Accept: "
                            + accept + "\r\n\r\n");
            });
        });
    }
};

TEST(WebSocket, ACloseThePeerNeverAnswersStillEndsAsCancelled)
{
    DeafServer deaf;
    Recorder recorder;
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(deaf.server.serverPort())));
    request.setTransferTimeout(300);
    WebSocket socket(request);
    socket.setDelegate(&recorder);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::Connected>() == 1; }));
    socket.disconnect();
    ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::Cancelled>() == 1; }));
    test::spin(std::chrono::milliseconds(50));
    // Exactly Connected and Cancelled: the unanswered close produces neither an ErrorEvent nor a
    // Disconnected.
    EXPECT_EQ(recorder.events.size(), 2u);
}

// An open connection ends at its lifetime, a base plus the time its own messages need at
// 64 kbit/s, even while the peer answers: each write lengthens it by its size at that rate.
TEST(WebSocket, AnOpenConnectionLastsNoLongerThanItsSizeAllows)
{
    struct Case {
        const char *name;
        int bytes; // written at once, in one binary message
        int atLeastMs;
        int atMostMs;
    };
    const Case cases[] = {
        {"nothing written", 0, 250, 1500},
        {"8000 bytes written: a second longer", 8000 - 14, 1200, 3000},
    };
    // streamBaseMs is a static shared by every WebSocket. It is saved here and restored at the end
    // of the test.
    const int base = WebSocket::streamBaseMs;
    // With a 300 ms base, the empty case should end near 300 ms, within its 250–1500 bounds.
    // Adding about 8000 bytes at 64 kbit/s (64000 bits) adds about one second, so near 1.3 s,
    // within 1200–3000.
    WebSocket::streamBaseMs = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        QElapsedTimer clock;
        clock.start();
        if (c.bytes > 0)
            connection.socket.write(QByteArray(c.bytes, 'x'));
        // The end comes as an ErrorEvent even though the echo server stays open. The 5 s wait
        // covers the longer case.
        ASSERT_TRUE(waitUntil([&] { return connection.recorder.count<websocket::ErrorEvent>() == 1; },
                              std::chrono::seconds(5)));
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        EXPECT_LE(clock.elapsed(), c.atMostMs);
        const auto *error = connection.recorder.last<websocket::ErrorEvent>();
        ASSERT_TRUE(error->error && error->error->http());
        EXPECT_EQ(error->error->http()->kind, HttpError::Kind::TimedOut);
        // After the lifetime runs out, the socket no longer reports itself connected.
        EXPECT_FALSE(connection.socket.isConnected());
    }
    WebSocket::streamBaseMs = base;
}

// A peer that announces or sends more than a stream ever needs (pongs and a short text) is cut off
// at once: the client does not wait for, or hold, 100 MB.
TEST(WebSocket, AnOversizedMessageEndsTheConnection)
{
    // Builds an unmasked server frame header: the first byte (final bit and opcode), then the
    // length in one byte if under 126. Any larger length is sent as 127 followed by eight
    // big-endian bytes.
    const auto header = [](quint8 first, quint64 length) {
        QByteArray bytes(1, char(first));
        if (length < 126) {
            bytes.append(char(length));
        } else {
            bytes.append(char(127));
            for (int shift = 56; shift >= 0; shift -= 8)
                bytes.append(char((length >> shift) & 0xff));
        }
        return bytes;
    };
    struct Case {
        const char *name;
        QByteArray sent; // after the handshake
    };
    // Every fragment is small on its own; only their sum of 100,000 bytes, in a message that never
    // ends, is too much.
    QByteArray fragments = header(0x01, 1000) + QByteArray(1000, 'a'); // text, not final
    for (int i = 0; i < 99; ++i)
        fragments += header(0x00, 1000) + QByteArray(1000, 'a'); // continuations, none final
    const Case cases[] = {
        {"one frame of 100 MB announced", header(0x82, 100'000'000) + QByteArray(64 * 1024, '\0')},
        {"a text of 100 fragments of 1000 bytes, never finished", fragments},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeafServer deaf;
        QObject::connect(&deaf.server, &QTcpServer::newConnection, &deaf, [&deaf, &c] {
            // DeafServer's own newConnection handler was connected earlier and runs first, so the
            // new peer is already last() in the list.
            QTcpSocket *peer = deaf.peers.last();
            // Right after our handshake answer (connected before, so it runs after it).
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, &c] {
                // The "sent" property makes the payload go out only once, on the first read. Later
                // reads, such as a close frame from the client, do not resend it.
                if (!peer->property("sent").toBool()) {
                    peer->setProperty("sent", true);
                    peer->write(c.sent);
                }
            });
        });
        Recorder recorder;
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(deaf.server.serverPort())));
        // A 60 s timeout rules out a timeout as the cause of the end within the 5 s wait below.
        request.setTransferTimeout(60000);
        WebSocket socket(request);
        socket.setDelegate(&recorder);
        socket.connect();
        ASSERT_TRUE(waitUntil([&] { return recorder.count<websocket::Connected>() == 1; }));
        EXPECT_TRUE(waitUntil(
            [&] { return recorder.count<websocket::Disconnected>() + recorder.count<websocket::ErrorEvent>() == 1; },
            std::chrono::seconds(5)));
        // No part of the oversized message reaches the delegate as Text or Binary.
        EXPECT_EQ(recorder.count<websocket::Binary>() + recorder.count<websocket::Text>(), 0);
    }
}

// A wss server whose certificate is self-signed is refused: the client has no switch that would
// waive the check (the design's "allow self-signed" flag is gone).
TEST(WebSocket, SelfSignedCertificatesAreRefused)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0)
        << openssl.readAllStandardError().toStdString();

    QWebSocketServer server(QStringLiteral("tls"), QWebSocketServer::SecureMode);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile keyFile(key);
    QFile certificateFile(certificate);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
    // The server asks no certificate of the client, so only the client's check of the server can
    // fail.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QList<QWebSocket *> peers;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        QWebSocket *peer = server.nextPendingConnection();
        // Parented to the server so that any accepted peer is deleted with it.
        peer->setParent(&server);
        peers.append(peer);
    });

    Recorder recorder;
    QNetworkRequest request(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(server.serverPort())));
    request.setTransferTimeout(5000);
    WebSocket socket(request);
    socket.setDelegate(&recorder);
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty(); }));
    EXPECT_TRUE(std::holds_alternative<websocket::ErrorEvent>(recorder.events.front()));
    // No peer was ever handed out, so the TLS handshake was refused before the WebSocket handshake
    // completed on the server side.
    EXPECT_TRUE(peers.isEmpty());
}

} // namespace
} // namespace kelvo
