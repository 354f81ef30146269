// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo::devserver {

// One HTTP request as received, and how it was answered.
struct RequestRecord {
    QByteArray method;
    QString path;
    QByteArray query;
    HeaderList headers;
    QByteArray body;
    int status = 0; // 0: the connection was cut without an answer
    QByteArray responseBody;
    qint64 milliseconds = 0;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

// One image of the frame stream with the index of the ping that announced it.
struct StreamFrame {
    qint64 index = 0;
    QByteArray image;
};

// One message of the frame stream, in arrival order.
struct StreamEvent {
    enum class Kind { Ping, Image, Text };

    Kind kind = Kind::Ping;
    // Ping: the payload read as an index (-1: list announcement), 0 when it is not 8 bytes long;
    // Image: its position in `frames`; Text: its position in `texts`.
    qint64 value = 0;
    qsizetype bytes = 0; // the payload's size
};

// One frame-stream connection, from handshake to close.
struct StreamRecord {
    enum class End { Open, ClosedByClient, ClosedByServer, Dropped, ProtocolError };

    QString sessionId;
    QString mode; // the recording mode the link was handed out for
    HeaderList handshakeHeaders;
    QList<qint64> pings;             // every ping payload read as an index, in order (-1: list announcement)
    QList<QByteArray> rawPings;      // every ping payload as received
    QList<StreamFrame> frames;       // images paired with their index ping
    std::optional<QList<qint64>> li; // the announced frame list
    QList<QByteArray> texts;         // every text message
    int unpairedImages = 0;          // binary messages without an index ping before them
    QString protocolError;
    End end = End::Open;
    quint16 clientCloseCode = 0; // from the client's close frame, as soon as it arrives (0: none yet)
    QList<StreamEvent> events;   // pings, images and texts in the order they came
};

// One whole-video upload and what the server read from the clip.
struct UploadRecord {
    QString sessionId;
    QByteArray fileName;
    QByteArray contentType;
    qint64 bytes = 0;
    bool decoded = false; // every frame decoded
    QString codec;
    double durationSeconds = 0;
    int frameCount = 0;
    int width = 0;
    int height = 0;
    QString error;
};

} // namespace kelvo::devserver
