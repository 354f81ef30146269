// SPDX-License-Identifier: Apache-2.0
// The frame stream, driven with QWebSocket as the SDK drives it: a ping carrying each frame's
// index, the frame's image, then (full mode) the list of frames to evaluate.

#include "ServerClient.h"

#include "LivenessJudge.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtEndian>

#include <gtest/gtest.h>

using kelvo::devserver::DevServer;
using kelvo::devserver::StreamRecord;
using kelvo::test::waitUntil;

namespace {

// Encodes an index as eight little-endian bytes, the ping payload that the stream pairs with the
// next image. For example, 1 becomes one 0x01 byte followed by seven zero bytes; -1 announces the
// list.
QByteArray indexPayload(qint64 index)
{
    QByteArray payload(8, '\0');
    qToLittleEndian<qint64>(index, payload.data());
    return payload;
}

// Every frame is scaled to 240 by 240. The same bytes are sent and later compared against what the
// server recorded.
QByteArray jpeg(const QByteArray &png, int quality = 60)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(png).scaled(240, 240).save(&buffer, "JPEG", quality);
    return bytes;
}

class DevServerStream : public ::testing::Test {
protected:
    // Full mode with initialSkip 2 and coefficientSkip 3 selects {2, 5, 8, 11} from 12 frames, the
    // list the passing tests announce. Every pong payload is collected in order.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.settings().config.insert("recordingMode", "full");
        server.settings().config.insert("initialSkip", 2);
        server.settings().config.insert("coefficientSkip", 3);
        tokens = server.registerUser();
        QObject::connect(&socket, &QWebSocket::pong,
                         [this](quint64, const QByteArray &payload) { pongs.append(payload); });
    }

    // A null QByteArray leaves the header out entirely, while an empty non-null one is still sent.
    // Returns whether the handshake ended connected rather than disconnected.
    bool connectStream(const QByteArray &authorization, const QByteArray &userAgent = "okhttp")
    {
        QNetworkRequest request(QUrl(server.livenessLink(tokens.sessionId)));
        if (!authorization.isNull())
            request.setRawHeader("Authorization", authorization);
        if (!userAgent.isNull())
            request.setRawHeader("User-Agent", userAgent);
        bool ended = false;
        const auto a = QObject::connect(&socket, &QWebSocket::connected, [&] { ended = true; });
        const auto b = QObject::connect(&socket, &QWebSocket::disconnected, [&] { ended = true; });
        socket.open(request);
        waitUntil([&] { return ended; });
        // Both handlers capture the local `ended` by reference. They are disconnected before
        // returning so a later signal cannot write to it.
        QObject::disconnect(a);
        QObject::disconnect(b);
        return socket.state() == QAbstractSocket::ConnectedState;
    }

    // Sends frames 0..count-1 as the full session does and waits for their pongs.
    void sendFrames(qint64 count, const QByteArray &image)
    {
        // Each image follows its own ping, which is how the server learns the image's index.
        for (qint64 i = 0; i < count; ++i) {
            socket.ping(indexPayload(i));
            socket.sendBinaryMessage(image);
        }
        // Also stops when the server closes the socket, so a dropped stream does not wait out the
        // full timeout.
        waitUntil([&] { return pongs.size() >= count || socket.state() != QAbstractSocket::ConnectedState; });
    }

    void announce(const QList<qint64> &list)
    {
        QJsonArray array;
        for (const qint64 index : list)
            array.append(index);
        // The -1 ping precedes the list text. The wait ends when the pong echoing -1 is the latest
        // one received.
        socket.ping(indexPayload(-1));
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"li", array}}).toJson(QJsonDocument::Indented)));
        waitUntil([&] { return !pongs.isEmpty() && pongs.last() == indexPayload(-1); });
    }

    // Returns a reference into server.streams(), which stays usable only until that list changes.
    const StreamRecord &closeAndRecord()
    {
        socket.close();
        waitUntil(
            [&] { return !server.streams().isEmpty() && server.streams().last().end != StreamRecord::End::Open; });
        return server.streams().last();
    }

    DevServer server;
    // Declared after `server`, so it is built after the server it is handed.
    ServerClient client{server};
    DevServer::Tokens tokens;
    QWebSocket socket;
    QList<QByteArray> pongs;
};

TEST(LivenessSampling, SelectionFollowsTheSkips)
{
    using kelvo::devserver::selectedFrames;
    struct Case {
        qint64 total, initial, coefficient;
        QList<qint64> expected;
    };
    // The expected lists show the spacing. With 12 frames, initial 2 and coefficient 3, the picks
    // step by 3 from index 2. With 150, 10 and 10, there are ten picks stepping by 14 from index
    // 10.
    const Case cases[] = {
        {150, 10, 10, {10, 24, 38, 52, 66, 80, 94, 108, 122, 136}},
        {12, 2, 3, {2, 5, 8, 11}},
        {10, 0, 1, {0}},
        {10, 0, 0, {}},  // no coefficient: undefined, nothing selected
        {10, 10, 1, {}}, // nothing after the initial skip
        {12, 2, 20, {}}, // a step of 0
        {-5, 0, 1, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectedFrames(c.total, c.initial, c.coefficient), c.expected) << c.total << "/" << c.coefficient;
}

TEST_F(DevServerStream, FullStreamIsRecordedAndPassesTheLivenessCheck)
{
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    const QByteArray image = jpeg(portraitPng());
    sendFrames(12, image);
    ASSERT_EQ(pongs.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pongs[i], indexPayload(i)); // each pong echoes its ping
    announce({2, 5, 8, 11});
    const StreamRecord &record = closeAndRecord();

    EXPECT_EQ(record.mode, QStringLiteral("full"));
    // The -1 from announce is recorded as the final ping.
    EXPECT_EQ(record.pings, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}));
    ASSERT_EQ(record.frames.size(), 12);
    EXPECT_EQ(record.frames[7].index, 7);
    EXPECT_EQ(record.frames[7].image, image);
    EXPECT_EQ(record.li, (QList<qint64>{2, 5, 8, 11}));
    EXPECT_EQ(record.end, StreamRecord::End::ClosedByClient);
    // QWebSocket::close sends 1000 when no code is given.
    EXPECT_EQ(record.clientCloseCode, 1000);
    EXPECT_EQ(kelvo::devserver::headerValue(record.handshakeHeaders, "User-Agent"), "okhttp");

    // Liveness passes because the selected frames show a portrait and the list matches. Only after
    // that does identify answer 200, whereas the failing cases get 403.
    const Answer liveness = client.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
    EXPECT_EQ(liveness.status, 200) << liveness.body.toStdString();
    EXPECT_EQ(liveness.json().value("status").toInt(), 200);
    EXPECT_EQ(client.get(QStringLiteral("/identify"), tokens.accessToken).status, 200);
}

TEST_F(DevServerStream, LivenessCheckJudgesWhatArrived)
{
    struct Case {
        const char *name;
        bool blank;
        qint64 frames;
        QList<qint64> list;
        QString expected; // part of the message
    };
    // The first case fails on the face, the other two on the list. {2, 5, 8} is one short, and {2,
    // 6, 10} is evenly spaced but not what these skips give for 12 frames.
    const Case cases[] = {
        {"no face", true, 12, {2, 5, 8, 11}, QStringLiteral("No face")},
        {"wrong list", false, 12, {2, 5, 8}, QStringLiteral("does not match")},
        {"list for another total", false, 12, {2, 6, 10}, QStringLiteral("does not match")},
    };
    for (const Case &c : cases) {
        // Without clearing, the previous round's pongs would satisfy sendFrames' count at once.
        pongs.clear();
        ASSERT_TRUE(connectStream(bearer(tokens.accessToken))) << c.name;
        sendFrames(c.frames, jpeg(c.blank ? blankPng() : portraitPng()));
        announce(c.list);
        closeAndRecord();
        const Answer liveness = client.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
        EXPECT_EQ(liveness.status, 400) << c.name;
        EXPECT_TRUE(liveness.json().value("message").toString().contains(c.expected))
            << c.name << ": " << liveness.body.toStdString();
        EXPECT_EQ(client.get(QStringLiteral("/identify"), tokens.accessToken).status, 403) << c.name;
    }
}

TEST_F(DevServerStream, UndecodableFrameOrMissingListFails)
{
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    sendFrames(12, jpeg(portraitPng()));
    closeAndRecord(); // no list
    EXPECT_TRUE(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken)
                    .json()
                    .value("message")
                    .toString()
                    .contains(QStringLiteral("list")));

    pongs.clear();
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    // The bytes begin like a JPEG but cannot be decoded, so the check reports an unreadable image.
    sendFrames(12, "\xFF\xD8 not really a jpeg");
    announce({2, 5, 8, 11});
    closeAndRecord();
    EXPECT_TRUE(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken)
                    .json()
                    .value("message")
                    .toString()
                    .contains(QStringLiteral("not a readable image")));
}

TEST_F(DevServerStream, CompactStreamSendsOnlyTheEvaluatedFrames)
{
    // Set before connecting, so the stream opens in compact mode.
    server.settings().config.insert("recordingMode", "compact");
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    const QByteArray image = jpeg(portraitPng());
    // Only the selected indices are sent, each with its ping. No list follows, so record.li stays
    // empty.
    for (const qint64 index : {2, 5, 8, 11}) {
        socket.ping(indexPayload(index));
        socket.sendBinaryMessage(image);
    }
    waitUntil([&] { return pongs.size() >= 4; });
    EXPECT_EQ(pongs.last(), indexPayload(11));
    const StreamRecord &record = closeAndRecord();
    EXPECT_EQ(record.mode, QStringLiteral("compact"));
    EXPECT_FALSE(record.li.has_value());
    EXPECT_EQ(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken).status, 200);
}

TEST_F(DevServerStream, HandshakeChecksBearerAndUserAgent)
{
    struct Case {
        const char *name;
        QByteArray authorization;
        QByteArray userAgent;
    };
    // The first three cases fail the bearer check, the first with 401. The fourth fails only on
    // User-Agent, with 403.
    const Case cases[] = {
        {"no bearer", {}, "okhttp"},
        {"empty bearer", "bearer ", "okhttp"},
        {"unknown token", "bearer abc", "okhttp"},
        {"other client", bearer(tokens.accessToken), "curl/8"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(connectStream(c.authorization, c.userAgent)) << c.name;
        // abort returns the socket to unconnected before the next attempt.
        socket.abort();
    }
    EXPECT_TRUE(server.streams().isEmpty());
    // Refused handshakes are logged as requests but never become stream records.
    const auto refused = server.requestsTo(QStringLiteral("/stream/") + tokens.sessionId);
    ASSERT_EQ(refused.size(), 4);
    EXPECT_EQ(refused[0].status, 401);
    EXPECT_EQ(refused[3].status, 403);

    const DevServer::Tokens other = server.registerUser();
    EXPECT_FALSE(connectStream(bearer(other.accessToken))); // someone else's link
    socket.abort();

    // This scenario makes /stream answer 500, so a valid bearer is refused too.
    server.settings().scenarios.http500Paths = {QStringLiteral("/stream")};
    EXPECT_FALSE(connectStream(bearer(tokens.accessToken)));
    EXPECT_EQ(server.requests().last().status, 500);
}

TEST_F(DevServerStream, PongsCanBeHeldBack)
{
    // The 250 ms delay holds back the pong. The check allows 240 ms for timer granularity.
    server.settings().scenarios.delaysMs.insert(QStringLiteral("/stream"), 250);
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    QElapsedTimer clock;
    clock.start();
    socket.ping(indexPayload(0));
    ASSERT_TRUE(waitUntil([&] { return !pongs.isEmpty(); }));
    EXPECT_GE(clock.elapsed(), 240);
    EXPECT_EQ(pongs[0], indexPayload(0));
}

TEST_F(DevServerStream, ClearedLogsForgetTheClip)
{
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    sendFrames(12, jpeg(portraitPng()));
    // Clearing while the stream is open drops its record, so its later close adds none and
    // livenessCheck has nothing to judge (400).
    server.clearLogs(); // while the stream is still open
    announce({2, 5, 8, 11});
    socket.close();
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    EXPECT_TRUE(server.streams().isEmpty());
    EXPECT_EQ(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken).status, 400);
}

TEST_F(DevServerStream, StreamIsDroppedAfterNFrames)
{
    // The server cuts the stream after 3 frames. sendFrames returns early because the socket
    // leaves the connected state.
    server.settings().scenarios.dropStreamAfterFrames = 3;
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    sendFrames(6, jpeg(portraitPng()));
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    ASSERT_EQ(server.streams().size(), 1);
    EXPECT_EQ(server.streams()[0].frames.size(), 3);
    EXPECT_EQ(server.streams()[0].end, StreamRecord::End::Dropped);
}

TEST_F(DevServerStream, ImageWithoutItsPingClosesTheStream)
{
    ASSERT_TRUE(connectStream(bearer(tokens.accessToken)));
    // A binary frame with no ping before it cannot be paired with an index, so the server closes
    // with a policy violation.
    socket.sendBinaryMessage(jpeg(portraitPng()));
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    ASSERT_EQ(server.streams().size(), 1);
    EXPECT_EQ(server.streams()[0].unpairedImages, 1);
    EXPECT_FALSE(server.streams()[0].protocolError.isEmpty());
}

TEST_F(DevServerStream, GarbageAfterTheHandshakeClosesTheConnection)
{
    const QUrl link(server.livenessLink(tokens.sessionId));
    const QByteArray garbage[] = {
        QByteArray("\x82\x05hello", 7),            // unmasked binary frame
        QByteArray("\x83\x80\x00\x00\x00\x00", 6), // unknown opcode
        QByteArray("\x89\xFE\x01\x00", 4),         // ping longer than 125 bytes
    };
    for (const QByteArray &bytes : garbage) {
        // A raw TCP socket is used so malformed frames can be written directly after a normal
        // handshake.
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write("GET " + link.path().toLatin1()
                  + " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nUser-Agent: okhttp\r\n"
                    "Authorization: "
                  + bearer(tokens.accessToken) + "\r\n\r\n");
        QByteArray answer;
        waitUntil([&] {
            answer += raw.readAll();
            return answer.contains("\r\n\r\n");
        });
        // The 101 status confirms the upgrade happened before the garbage is sent.
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
        raw.write(bytes);
        EXPECT_TRUE(waitUntil([&] {
            answer += raw.readAll();
            // Either the server drops the connection, or a close frame appears, whose first byte
            // is 0x88 (FIN plus the close opcode).
            return raw.state() == QAbstractSocket::UnconnectedState || answer.contains("\x88");
        }));
    }
    // Three handshakes give three records. The wait ends when the last of them is no longer open.
    waitUntil([&] { return server.streams().size() == 3 && server.streams()[2].end != StreamRecord::End::Open; });
    for (const StreamRecord &record : server.streams())
        EXPECT_FALSE(record.protocolError.isEmpty());
    // The server still answers ordinary requests after the malformed connections.
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), tokens.accessToken).status, 200);
}

TEST_F(DevServerStream, RandomBytesNeverBreakTheServer)
{
    // Seeded noise, before and after a WebSocket handshake; the server must go on serving.
    QRandomGenerator random(20261212);
    const QByteArray handshake =
        "GET " + QUrl(server.livenessLink(tokens.sessionId)).path().toLatin1()
        + " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nUser-Agent: okhttp\r\n"
          "Authorization: "
        + bearer(tokens.accessToken) + "\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int round = 0; round < 40; ++round) {
        // bounded's upper end is exclusive, so each round sends 1 to 399 noise bytes.
        QByteArray noise(int(random.bounded(1, 400)), '\0');
        for (char &byte : noise)
            byte = char(random.bounded(256));
        // Even rounds send noise after a valid handshake; odd rounds send raw noise where an HTTP
        // request is expected.
        if (round % 2 == 0)
            noise[0] = char(0x80 | random.bounded(16)); // looks like the start of a frame
        auto raw = std::make_unique<QTcpSocket>();
        raw->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(raw->waitForConnected(5000));
        raw->write(round % 2 == 0 ? handshake + noise : noise);
        // The sockets are kept alive so all forty connections are open at the same time.
        sockets.push_back(std::move(raw));
    }
    // Let the server read it all; connections still open after that are cut by the client.
    waitUntil(
        [&] {
            return std::all_of(sockets.begin(), sockets.end(), [](const auto &raw) {
                // Incoming data is drained on each check. After at most 500 ms, any connection
                // still open is cut when sockets.clear() destroys it.
                raw->readAll();
                return raw->state() == QAbstractSocket::UnconnectedState;
            });
        },
        std::chrono::milliseconds(500));
    sockets.clear();
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), tokens.accessToken).status, 200);
    // Registering a new user must also still succeed, a state-changing request besides the GET
    // above.
    EXPECT_EQ(client.registerUser(QStringLiteral("0000000000"), QStringLiteral("A")).status, 200);
}

} // namespace
