// SPDX-License-Identifier: Apache-2.0
// The readers of what a client sends the development server: HTTP requests and WebSocket frames.
// A socket may cut the same bytes anywhere, so each case is read whole and one byte at a time, and
// both readings must agree.

#include "HttpRequestReader.h"
#include "WebSocketFrameReader.h"

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kelvo::devserver;

namespace {

// The result of one reading: the requests completed before any refusal, plus the refusal status (0
// if there was none).
struct HttpReading {
    QList<HttpRequest> requests;
    int status = 0; // the error status once the reader refused the bytes
};

// Feeds the bytes in slices of `piece` bytes and drains every ready step after each append. With
// `piece` equal to the size, everything arrives in one append; with 1, a 20-byte request takes 20
// appends.
HttpReading readHttp(const QByteArray &bytes, qsizetype piece)
{
    HttpRequestReader reader;
    HttpReading reading;
    // Feeding stops once a status is set, so bytes after a refusal cannot produce further
    // requests.
    for (qsizetype at = 0; at < bytes.size() && !reading.status; at += piece) {
        reader.append(bytes.mid(at, piece));
        for (HttpRequestReader::Step step = reader.next(); step != HttpRequestReader::Step::NeedMore;
             step = reader.next()) {
            if (step == HttpRequestReader::Step::Request)
                reading.requests.append(reader.takeRequest());
            if (step == HttpRequestReader::Step::Bad) {
                reading.status = reader.errorStatus();
                break;
            }
        }
    }
    return reading;
}

TEST(ClientReaders, HttpRequestsReadTheSameHoweverTheBytesAreCut)
{
    // A head whose blank line starts exactly at the limit.
    QByteArray atLimit = "GET / HTTP/1.1\r\nX-Pad: ";
    // The request line and "X-Pad: " count toward the head, and the padding fills the rest. The
    // head before the blank line is therefore exactly maxHeadBytes long.
    atLimit += QByteArray(HttpRequestReader::maxHeadBytes - atLimit.size(), 'p') + "\r\n\r\n";
    const struct {
        const char *name;
        QByteArray bytes;
        int requests;
        int status;
    } cases[] = {
        {"two on one connection", "GET /a HTTP/1.1\r\n\r\nPOST /b?q=1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 2, 0},
        {"chunked with a trailer, then one without",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n"
         "POST /d HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nf\r\n0\r\n\r\n",
         2, 0},
        // Trailers that never end would otherwise be kept for as long as the client sends them.
        {"trailers over the limit",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: "
             + QByteArray(HttpRequestReader::maxHeadBytes, 't') + "\r\n\r\n",
         0, 400},
        {"head at the limit", atLimit, 1, 0},
        {"head over the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(HttpRequestReader::maxHeadBytes, 'p') + "\r\n\r\n",
         0, 431},
        // Refused when cut after 65 bytes, but read when whole: the answer depended on the socket.
        {"chunk size line too long",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;" + QByteArray(70, 'e') + "\r\nabc\r\n0\r\n\r\n", 0,
         400},
        {"malformed request line", "GET /a HTTP/2\r\n\r\n", 0, 400},
        {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", 0, 413},
    };
    for (const auto &c : cases) {
        // Each case is read twice, whole and bytewise, and the two readings must agree on requests
        // and status.
        const HttpReading whole = readHttp(c.bytes, c.bytes.size());
        const HttpReading bytewise = readHttp(c.bytes, 1);
        EXPECT_EQ(whole.requests.size(), c.requests) << c.name;
        EXPECT_EQ(whole.status, c.status) << c.name;
        // Comparing the two statuses catches a limit that is reached only under one way of slicing
        // the bytes.
        EXPECT_EQ(bytewise.status, whole.status) << c.name;
        ASSERT_EQ(bytewise.requests.size(), whole.requests.size()) << c.name;
        for (qsizetype i = 0; i < whole.requests.size(); ++i) {
            EXPECT_EQ(bytewise.requests[i].target, whole.requests[i].target) << c.name;
            EXPECT_EQ(bytewise.requests[i].headers, whole.requests[i].headers) << c.name;
            EXPECT_EQ(bytewise.requests[i].body, whole.requests[i].body) << c.name;
        }
    }
    // cases[1] is the chunked pair. The extension ";x=y" and the trailer "T: 1" stay out of the
    // body, leaving "abc" + "de" and then "f".
    const HttpReading chunked = readHttp(cases[1].bytes, 1);
    ASSERT_EQ(chunked.requests.size(), 2);
    EXPECT_EQ(chunked.requests[0].body, "abcde");
    EXPECT_EQ(chunked.requests[1].body, "f");
}

// Builds one WebSocket frame. The first byte holds the FIN bit (0x80) and the opcode; the second
// holds the mask bit and the payload length. Then come the four mask bytes and the payload.
QByteArray frame(quint8 opcode, const QByteArray &payload, bool fin = true, bool masked = true)
{
    QByteArray bytes(1, char((fin ? 0x80 : 0) | opcode));
    bytes += char((masked ? 0x80 : 0) | payload.size()); // short payloads only
    const QByteArray mask = "\x12\x34\x56\x78";
    if (masked)
        bytes += mask;
    for (qsizetype i = 0; i < payload.size(); ++i)
        bytes += masked ? char(payload[i] ^ mask[i % 4]) : payload[i];
    return bytes;
}

// Same slicing as readHttp, but it stops at the first Error event and keeps it, so the error's
// code can be checked.
QList<WebSocketFrameReader::Event> readFrames(const QByteArray &bytes, qsizetype piece)
{
    WebSocketFrameReader reader;
    QList<WebSocketFrameReader::Event> events;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        for (auto event = reader.next(); event.kind != WebSocketFrameReader::Event::Kind::NeedMore;
             event = reader.next()) {
            events.append(event);
            if (event.kind == WebSocketFrameReader::Event::Kind::Error)
                return events;
        }
    }
    return events;
}

TEST(ClientReaders, WebSocketFramesReadTheSameHoweverTheBytesAreCut)
{
    using Kind = WebSocketFrameReader::Event::Kind;
    // A close payload is a two-byte big-endian status code, 1000 here.
    QByteArray code(2, '\0');
    qToBigEndian<quint16>(1000, code.data());
    const struct {
        const char *name;
        QByteArray bytes;
        QList<Kind> kinds;
        quint16 lastCode;
    } cases[] = {
        {"a ping inside a fragmented text, then close",
         frame(0x1, "{\"li\": [", false) + frame(0x9, "12345678") + frame(0x0, "0]}") + frame(0x8, code),
         {Kind::Ping, Kind::Text, Kind::Close},
         1000},
        {"a close without a code", frame(0x2, "jpeg") + frame(0x8, ""), {Kind::Binary, Kind::Close}, 1005},
        {"an unmasked frame", frame(0x2, "jpeg", true, false), {Kind::Error}, 1002},
        {"text that is not UTF-8", frame(0x1, "\xff\xfe"), {Kind::Error}, 1007},
        {"a continuation without a message", frame(0x0, "x"), {Kind::Error}, 1002},
        {"a one-byte close", frame(0x8, "x"), {Kind::Error}, 1002},
    };
    for (const auto &c : cases) {
        const auto whole = readFrames(c.bytes, c.bytes.size());
        const auto bytewise = readFrames(c.bytes, 1);
        ASSERT_EQ(whole.size(), c.kinds.size()) << c.name;
        ASSERT_EQ(bytewise.size(), whole.size()) << c.name;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(whole[i].kind, c.kinds[i]) << c.name;
            EXPECT_EQ(bytewise[i].kind, whole[i].kind) << c.name;
            EXPECT_EQ(bytewise[i].payload, whole[i].payload) << c.name;
        }
        // The last event carries a code: the received close code, or the reader's own code for an
        // error. A close without a code reports 1005.
        EXPECT_EQ(whole.last().code, c.lastCode) << c.name;
    }
    // The second event is the reassembled text. The ping sent between the fragments must not split
    // the message.
    EXPECT_EQ(readFrames(cases[0].bytes, 1)[1].payload, "{\"li\": [0]}");
}

} // namespace
