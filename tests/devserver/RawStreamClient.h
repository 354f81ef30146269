// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

// A WebSocket client written frame by frame on a plain socket, so that a test can break the
// frame stream's protocol the way a faulty client would: any ping payload, any order, any
// close code, or no close at all.
class RawStreamClient {
public:
    // Connects and sends the handshake the SDK sends; true once the server answered 101.
    bool open(const QUrl &link, const QString &accessToken);

    void ping(const QByteArray &payload);
    void ping(qint64 index); // 8 bytes, little-endian
    void binary(const QByteArray &message);
    void text(const QByteArray &utf8);
    void close(quint16 code);
    // Ends the connection without a close frame.
    void cut();

private:
    void frame(quint8 opcode, const QByteArray &payload);

    QTcpSocket m_socket;
};
