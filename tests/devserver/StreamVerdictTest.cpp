// SPDX-License-Identifier: Apache-2.0
// The liveness verdict on a frame stream, driven by a deliberately faulty client that writes
// the WebSocket frames itself: each broken rule is refused with a reason that names it.

#include "RawStreamClient.h"
#include "ServerClient.h"

#include "ConsoleCapture.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using kelvo::devserver::DevServer;
using kelvo::devserver::StreamRecord;
using kelvo::test::waitUntil;

namespace {

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A quality of -1 leaves the format's default. A failed save yields an empty array.
    image.save(&buffer, format, quality);
    return bytes;
}

// The portrait on a 320×240 camera frame; two portraits side by side on one frame.
QImage portraitFrame(int faces)
{
    const QImage portrait = QImage::fromData(portraitPng());
    // With faces = 2 the frame is 640 wide, and the portraits are scaled into 240×240 squares at x
    // = 40 and x = 360.
    QImage frame(320 * faces, 240, QImage::Format_RGB32);
    frame.fill(Qt::darkGray);
    QPainter painter(&frame);
    for (int i = 0; i < faces; ++i)
        painter.drawImage(QRect(40 + 320 * i, 0, 240, 240), portrait);
    return frame;
}

const QByteArray &faceJpeg()
{
    // Encoded once on first use and shared as the default image of send().
    static const QByteArray bytes = encoded(portraitFrame(1), "JPEG", 60);
    return bytes;
}

QList<qint64> range(qint64 from, qint64 to)
{
    // The range is half-open: range(0, 12) gives 0 to 11, and range(5, 5) is empty.
    QList<qint64> values;
    for (qint64 v = from; v < to; ++v)
        values.append(v);
    return values;
}

// Each index as the SDK sends it: its ping, then its image.
void send(RawStreamClient &client, const QList<qint64> &indexes, const QByteArray &image = faceJpeg())
{
    for (const qint64 index : indexes) {
        client.ping(index);
        client.binary(image);
    }
}

void announce(RawStreamClient &client, const QByteArray &list)
{
    // The announcement is the -1 ping followed by a text frame holding the "li" array.
    client.ping(-1);
    client.text("{\n    \"li\": " + list + "\n}\n");
}

// Twelve frames sampled from 2 every 3: frames 2, 5, 8 and 11 are evaluated.
const QList<qint64> allFrames = range(0, 12);
// This must equal the sampling the server derives from the initialSkip 2 and coefficientSkip 3
// that judge() sets.
const QByteArray selection = "[2, 5, 8, 11]";

struct Case {
    const char *name;
    std::function<void(RawStreamClient &)> script;
    QString reason; // part of the refusal's message; empty: the stream passes
    // Entries here are laid over judge()'s base config, replacing keys with the same name.
    QJsonObject config = {};
};

class StreamVerdict : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One user is registered for the whole test. Its session id builds the stream link, and
        // its access token authorizes both the stream and the HTTP calls.
        ASSERT_TRUE(server.listen());
        tokens = server.registerUser();
    }

    // Runs the script as one stream under `mode` and asks for the verdict.
    void judge(const char *mode, const Case &c)
    {
        SCOPED_TRACE(c.name);
        // The base config is rebuilt on each call, so one case's overrides, such as minimumSkip 4,
        // do not leak into later cases.
        server.settings().config = {{"recordingMode", mode},
                                    {"initialSkip", 2},
                                    {"coefficientSkip", 3},
                                    {"minimumSkip", 1}};
        for (auto it = c.config.begin(); it != c.config.end(); ++it)
            server.settings().config.insert(it.key(), it.value());
        // The stream count is taken before connecting. The wait then needs a new record that is no
        // longer open, so the verdict read below belongs to this stream and not an earlier one.
        const qsizetype before = server.streams().size();
        RawStreamClient client;
        // A failed ASSERT here returns from judge() only, so the calling loop moves on to the next
        // case.
        ASSERT_TRUE(client.open(QUrl(server.livenessLink(tokens.sessionId)), tokens.accessToken));
        c.script(client);
        ASSERT_TRUE(waitUntil([&] {
            return server.streams().size() > before && server.streams().last().end != StreamRecord::End::Open;
        }));
        const Answer liveness = http.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
        const QString message = liveness.json().value("message").toString();
        // Identification is expected to follow the latest verdict: 200 after a pass and 403 after
        // a refusal.
        const int identify = http.get(QStringLiteral("/identify"), tokens.accessToken).status;
        if (c.reason.isEmpty()) {
            EXPECT_EQ(liveness.status, 200) << message.toStdString();
            EXPECT_EQ(identify, 200);
        } else {
            EXPECT_EQ(liveness.status, 400);
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
            EXPECT_EQ(identify, 403);
        }
    }

    DevServer server;
    ServerClient http{server};
    DevServer::Tokens tokens;
};

TEST_F(StreamVerdict, FullStreamBreakingAnyRuleIsRefused)
{
    // Four bytes of 0x03 break the 8-byte rule for ping payloads.
    QByteArray shortPing(4, '\x03');
    // Both large images are checked to be at least 30 KiB, so the JPEG case really exceeds the
    // 30720-byte bound. The PNG case expects a pass, so the bound applies only to JPEG.
    const QByteArray bigJpeg = encoded(QImage::fromData(portraitPng()), "JPEG", 100);
    ASSERT_GE(bigJpeg.size(), 30 * 1024);
    const QByteArray bigPng = encoded(portraitFrame(1), "PNG");
    ASSERT_GE(bigPng.size(), 30 * 1024);
    // Two portraits side by side on a 640×240 frame.
    const QByteArray twoFaces = encoded(portraitFrame(2), "JPEG", 60);

    const Case cases[] = {
        {"as the SDK sends it",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             announce(c, selection);
             c.close(1000);
         },
         {}},
        {"a PNG over the bound: the encoder's fallback",
         [&](RawStreamClient &c) {
             send(c, allFrames, bigPng);
             announce(c, selection);
             c.close(1000);
         },
         {}},
        {"a missing index",
         [&](RawStreamClient &c) {
             // This sends 0 to 4 and then 6 to 11, so index 5 never arrives.
             send(c, range(0, 5) + range(6, 12));
             announce(c, "[2, 5, 8]");
             c.close(1000);
         },
         QStringLiteral("Frame 5 is missing")},
        {"a repeated index",
         [&](RawStreamClient &c) {
             // This sends 0 to 5 and then 5 to 11, so index 5 arrives twice.
             send(c, range(0, 6) + range(5, 12));
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("Frame 5 was sent twice")},
        {"indexes out of order",
         [&](RawStreamClient &c) {
             send(c, QList<qint64>{0, 1, 3, 2} + range(4, 12));
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("Frame 2 came after frame 3")},
        {"a ping without its image",
         [&](RawStreamClient &c) {
             // Ping 3 is immediately followed by another ping 3, so the first one never gets its
             // image.
             send(c, range(0, 3));
             c.ping(3);
             send(c, range(3, 12));
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("The ping of frame 3 was not followed by its image")},
        {"an image before any ping", [&](RawStreamClient &c) { c.binary(faceJpeg()); },
         QStringLiteral("without their index")},
        {"a ping that is not 8 bytes",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             c.ping(shortPing);
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("carries 4 bytes")},
        {"a negative ping other than -1",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             c.ping(-2);
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("neither a frame index nor -1")},
        {"an image that does not decode",
         [&](RawStreamClient &c) {
             // The bytes are not a complete image. Frame 0 is the first to carry them, so the
             // message names it.
             send(c, allFrames, "\xFF\xD8\xFF\xE0 cut short");
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("Frame 0 is not a readable image")},
        {"an image that is neither JPEG nor PNG",
         [&](RawStreamClient &c) {
             send(c, allFrames, encoded(portraitFrame(1), "BMP"));
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("neither a JPEG nor a PNG")},
        {"a JPEG over the bound",
         [&](RawStreamClient &c) {
             // Only frame 7 carries the oversized JPEG.
             send(c, range(0, 7));
             send(c, {7}, bigJpeg);
             send(c, range(8, 12));
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("Frame 7 is a JPEG of %1 bytes; it must stay under 30720").arg(bigJpeg.size())},
        {"a list other than the selection",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             // The list omits 11, so it no longer matches the sampling of the twelve frames.
             announce(c, "[2, 5, 8]");
             c.close(1000);
         },
         QStringLiteral("does not match the sampling of 12 frames, [2, 5, 8, 11]")},
        {"a list without the -1 ping",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             // The list is sent as text with no -1 ping before it.
             c.text("{\"li\": " + selection + "}");
             c.close(1000);
         },
         QStringLiteral("came before the list announcement")},
        {"a -1 ping without a list",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             c.ping(-1);
             c.close(1000);
         },
         QStringLiteral("The list of frames to evaluate never arrived")},
        {"a list that is not JSON",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             announce(c, "2, 5, 8, 11");
             c.close(1000);
         },
         QStringLiteral("not a JSON object with an \"li\" array")},
        {"a frame after the list",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             announce(c, selection);
             // Frame 12 arrives after the announcement, so the stream no longer ends with its
             // list.
             send(c, {12});
             c.close(1000);
         },
         QStringLiteral("A ping of 12 came after the list announcement")},
        {"a close other than 1000",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             announce(c, selection);
             c.close(1001);
         },
         QStringLiteral("closed with code 1001")},
        {"no close frame",
         [&](RawStreamClient &c) {
             send(c, allFrames);
             announce(c, selection);
             c.cut();
         },
         QStringLiteral("cut without a close frame")},
        {"a clip the client should have refused",
         [&](RawStreamClient &c) {
             // The stream is the same as the passing one. Only minimumSkip 4, above the step of 3,
             // causes the refusal.
             send(c, allFrames);
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("under the minimum step of 4"),
         {{"minimumSkip", 4}}},
        {"two faces in an evaluated frame",
         [&](RawStreamClient &c) {
             // Only frame 8 has two faces, and frame 8 is in the evaluated selection.
             send(c, range(0, 8));
             send(c, {8}, twoFaces);
             send(c, range(9, 12));
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("More than one face was found in frame 8")},
    };
    // Every case runs as its own stream on the same server and user, in array order.
    for (const Case &c : cases)
        judge("full", c);
}

TEST_F(StreamVerdict, CompactStreamBreakingAnyRuleIsRefused)
{
    // Builds a script that sends the given indexes with no list, then closes with 1000.
    const auto compact = [](const QList<qint64> &indexes) {
        return [indexes](RawStreamClient &c) {
            send(c, indexes);
            c.close(1000);
        };
    };
    // With initialSkip 2 and coefficientSkip 3, a compact stream must start at 2 and step by 3.
    // The expected messages allow three or four frames.
    const Case cases[] = {
        {"as the SDK sends it", compact({2, 5, 8, 11}), {}},
        // 11 frames give the same step of 3 and one frame less.
        {"the three frames of a shorter clip", compact({2, 5, 8}), {}},
        {"a wrong first index", compact({3, 6, 9, 12}), QStringLiteral("The first frame sent is 3, expected 2")},
        {"an uneven step", compact({2, 5, 9, 12}), QStringLiteral("Frame 9 breaks the step of 3")},
        {"a stream that stops early", compact({2, 5}),
         QStringLiteral("stopped after 2 frames; the sampling settings select at least 3")},
        {"more frames than the step allows", compact({2, 5, 8, 11, 14}), QStringLiteral("select at most 4")},
        {"a repeated index", compact({2, 5, 5, 8, 11}), QStringLiteral("Frame 5 was sent twice")},
        {"a list",
         [](RawStreamClient &c) {
             // A compact stream must carry no list, even one that matches the sampling.
             send(c, {2, 5, 8, 11});
             announce(c, selection);
             c.close(1000);
         },
         QStringLiteral("A compact stream announced a list")},
        {"a text message",
         [](RawStreamClient &c) {
             // Any text frame is refused in compact mode, even an empty JSON object.
             send(c, {2, 5, 8, 11});
             c.text("{}");
             c.close(1000);
         },
         QStringLiteral("A compact stream sent a text message")},
        {"a step under minimumSkip",
         compact({2, 5, 8, 11}),
         QStringLiteral("under the minimum step of 4"),
         {{"minimumSkip", 4}}},
        {"no close frame",
         [](RawStreamClient &c) {
             send(c, {2, 5, 8, 11});
             c.cut();
         },
         QStringLiteral("cut without a close frame")},
    };
    for (const Case &c : cases)
        judge("compact", c);
}

TEST_F(StreamVerdict, TheLogNamesTheReasonOfARefusal)
{
    // Captures the server's log category during judge(). The expected line holds the session id
    // and the full reason, including its final period.
    kelvo::test::ConsoleCapture console(QByteArrayLiteral("kelvo.devserver"));
    judge("full", {"wrong list",
                   [](RawStreamClient &c) {
                       send(c, allFrames);
                       announce(c, "[2]");
                       c.close(1000);
                   },
                   QStringLiteral("does not match")});
    const QStringList lines = console.lines();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("liveness of %1 refused: The frame list [2] does not match the sampling of "
                                      "12 frames, [2, 5, 8, 11].")
                           .arg(tokens.sessionId)))
        << lines.join(u'\n').toStdString();
}

} // namespace
