// SPDX-License-Identifier: Apache-2.0
#include "StreamRecorder.h"

#include "HttpConnection.h"
#include "ServerSettings.h"
#include "WebSocketStream.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>
#include <optional>

// Declares the logging category that the end-of-stream message below is written to.
Q_DECLARE_LOGGING_CATEGORY(devserverLog)

namespace kelvo::devserver {

namespace {

// The "li" array of the list text, when every item is a whole number.
std::optional<QList<qint64>> readList(const QByteArray &utf8)
{
    // Invalid JSON or a non-object yields an empty object, so a missing or non-array "li" gives no
    // list.
    const QJsonValue list = QJsonDocument::fromJson(utf8).object().value("li");
    if (!list.isArray())
        return std::nullopt;
    QList<qint64> indexes;
    for (const QJsonValue &item : list.toArray()) {
        const double value = item.toDouble(-1);
        // A single fractional or non-number item rejects the whole list: [1, 2.5] fails because
        // 2.5 != 2, while [] gives an empty list.
        if (!item.isDouble() || value != double(qint64(value)))
            return std::nullopt;
        indexes.append(qint64(value));
    }
    return indexes;
}

StreamRecord::End endOf(WebSocketStream::Closed how)
{
    switch (how) {
    case WebSocketStream::Closed::ByClient:
        return StreamRecord::End::ClosedByClient;
    case WebSocketStream::Closed::ByServer:
        return StreamRecord::End::ClosedByServer;
    case WebSocketStream::Closed::Dropped:
        return StreamRecord::End::Dropped;
    case WebSocketStream::Closed::Broken:
        return StreamRecord::End::ProtocolError;
    }
    // Covers any value outside the four handled cases.
    return StreamRecord::End::ProtocolError;
}

} // namespace

StreamRecorder::StreamRecorder(const ServerSettings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
}

StreamRecord *StreamRecorder::at(int number)
{
    // Numbers count every stream since the recorder began, and m_cleared is how many have left the
    // log. With m_cleared 5 and three records, the valid numbers are 5 to 7.
    const int position = number - m_cleared;
    return position >= 0 && position < m_streams.size() ? &m_streams[position] : nullptr;
}

void StreamRecorder::clear()
{
    // Numbers are not reused after a clear, so a handler still holding an old number finds
    // nothing.
    m_cleared += int(m_streams.size());
    m_streams.clear();
}

int StreamRecorder::append(StreamRecord record)
{
    // The oldest streams leave the log first; a session whose clip was dropped has none.
    const int limit = m_settings.maxLogEntries;
    // Eviction happens before appending. With limit 2, m_cleared 0 and two records, the oldest
    // goes, m_cleared becomes 1, and the new record gets number 2.
    while (limit > 0 && m_streams.size() >= limit) {
        m_streams.removeFirst();
        ++m_cleared;
    }
    m_streams.append(std::move(record));
    return m_cleared + int(m_streams.size()) - 1;
}

bool StreamRecorder::open(HttpConnection *connection, const HttpRequest &request, const QString &sessionId,
                          const QString &mode, int pongDelayMs, HttpResponse *refusal, int *number)
{
    *number = -1;
    const QByteArray key = request.header("Sec-WebSocket-Key");
    // The checks run in order and the first failure answers. A request that is not a WebSocket
    // upgrade, or whose key does not decode to 16 bytes, gets 400; another version gets 426; a
    // wrong or missing User-Agent gets 403.
    if (!request.header("Upgrade").toLower().contains("websocket")
        || !request.header("Connection").toLower().contains("upgrade") || QByteArray::fromBase64(key).size() != 16) {
        *refusal =
            HttpResponse::message(400, QStringLiteral("This address only takes a WebSocket handshake."), request.path);
        return false;
    }
    if (request.header("Sec-WebSocket-Version") != "13") {
        *refusal = HttpResponse::message(426, QStringLiteral("WebSocket version 13 is required."), request.path);
        refusal->extraHeaders.append(qMakePair(QByteArray("Sec-WebSocket-Version"), QByteArray("13")));
        return false;
    }
    const QByteArray userAgent = request.header("User-Agent");
    const QString expectedAgent = m_settings.streamUserAgent;
    // An empty expectation accepts any User-Agent but still requires one.
    if (userAgent.isEmpty() || (!expectedAgent.isEmpty() && QString::fromUtf8(userAgent) != expectedAgent)) {
        *refusal = HttpResponse::message(403, QStringLiteral("This client is not accepted."), request.path);
        return false;
    }

    QByteArray pending;
    QTcpSocket *socket = connection->takeSocket(&pending);
    // Returns true with *number still -1 and no refusal, so the call counts as taken over but
    // nothing is recorded.
    if (!socket)
        return true; // the client is already gone
    // This is the WebSocket standard's accept value: the SHA-1 of the key plus the fixed GUID, in
    // base64.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: "
                  + accept + "\r\n\r\n");

    StreamRecord record;
    record.sessionId = sessionId;
    record.mode = mode;
    record.handshakeHeaders = request.headers;
    // The record is appended only after the 101 is written, so refused handshakes never enter the
    // log.
    const int index = append(std::move(record));
    *number = index;

    auto *stream = new WebSocketStream(socket, pending, this);
    stream->setPongDelay(pongDelayMs);
    // The index of the last ping whose image has not come yet.
    auto pendingIndex = std::make_shared<std::optional<qint64>>();
    // Each handler looks the record up by number on every signal, since it may have been evicted
    // or cleared in the meantime; if it is gone, the signal is ignored.
    connect(stream, &WebSocketStream::pingReceived, this, [this, index, pendingIndex](const QByteArray &payload) {
        StreamRecord *record = at(index);
        if (!record)
            return;
        record->rawPings.append(payload);
        StreamEvent event{StreamEvent::Kind::Ping, 0, payload.size()};
        // Read as the SDK reads a pong: the first 8 bytes. The verdict refuses any other size.
        if (payload.size() >= 8) {
            // Only the first 8 bytes count, read little-endian. A shorter payload keeps value 0
            // and is left out of pings, but is still logged raw and as an event.
            event.value = qFromLittleEndian<qint64>(payload.constData());
            record->pings.append(event.value);
            // A negative index such as the -1 list announcement is recorded but does not wait for
            // an image. A later ping replaces an earlier one whose image has not come.
            if (event.value >= 0)
                *pendingIndex = event.value;
        }
        record->events.append(event);
    });
    connect(stream, &WebSocketStream::binaryReceived, this,
            [this, index, pendingIndex, stream](const QByteArray &message) {
                StreamRecord *record = at(index);
                // An image with no pending index closes the stream with 1008, even when the record
                // is gone.
                if (!pendingIndex->has_value()) {
                    if (record) {
                        ++record->unpairedImages;
                        record->protocolError = QStringLiteral("an image arrived without its index ping");
                    }
                    stream->close(1008, "image without index");
                    return;
                }
                const qint64 frameIndex = **pendingIndex;
                // The index is consumed before the record check, so each ping pairs with at most
                // one image.
                pendingIndex->reset();
                if (!record)
                    return;
                record->events.append({StreamEvent::Kind::Image, record->frames.size(), message.size()});
                record->frames.append({frameIndex, message});
                const int dropAfter = m_settings.scenarios.dropStreamAfterFrames;
                // With drop-stream-after=3 the stream is aborted right after the third image; 0
                // aborts at the first, since the size is already 1.
                if (dropAfter >= 0 && record->frames.size() >= dropAfter)
                    stream->abort();
            });
    connect(stream, &WebSocketStream::textReceived, this, [this, index](const QByteArray &utf8) {
        StreamRecord *record = at(index);
        if (!record)
            return;
        record->events.append({StreamEvent::Kind::Text, record->texts.size(), utf8.size()});
        record->texts.append(utf8);
        // A later text that carries a valid list replaces the earlier list; other texts only go to
        // texts.
        if (const std::optional<QList<qint64>> list = readList(utf8))
            record->li = *list;
    });
    connect(stream, &WebSocketStream::protocolError, this, [this, index](const QString &what) {
        if (StreamRecord *record = at(index))
            record->protocolError = what;
    });
    connect(stream, &WebSocketStream::closeReceived, this, [this, index](quint16 code) {
        if (StreamRecord *record = at(index))
            record->clientCloseCode = code;
    });
    connect(stream, &WebSocketStream::finished, this, [this, index](WebSocketStream::Closed how, quint16 clientCode) {
        StreamRecord *record = at(index);
        if (!record)
            return;
        // The code passed with finished overrides the one closeReceived stored.
        record->clientCloseCode = clientCode;
        record->end = endOf(how);
        qCInfo(devserverLog).noquote() << "stream" << record->sessionId << "ended:" << record->frames.size()
                                       << "frames," << record->pings.size() << "pings, list"
                                       << (record->li ? "received" : "absent");
        // Passes the record as it stands when the stream ends.
        emit streamFinished(*record);
    });
    return true;
}

} // namespace kelvo::devserver
