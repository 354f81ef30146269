// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "WebSocketFrameReader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace kelvo::devserver {

// The server end of one WebSocket connection after its handshake: reads the client's frames
// (masked, possibly fragmented), reports pings, binary and text messages, and writes pongs and
// the close handshake. A protocol violation closes the connection with the matching close code.
class WebSocketStream : public QObject {
    Q_OBJECT
public:
    enum class Closed { ByClient, ByServer, Dropped, Broken };
    Q_ENUM(Closed)

    // Takes ownership of the socket; `pending` are bytes already read past the handshake.
    WebSocketStream(QTcpSocket *socket, const QByteArray &pending, QObject *parent = nullptr);

    void sendPong(const QByteArray &payload);
    // Holds every pong back this long after its ping (0: answer at once).
    void setPongDelay(int milliseconds) { m_pongDelayMs = milliseconds; }
    void sendText(const QString &text);
    // Starts the close handshake; the connection ends when the client answers or soon after.
    void close(quint16 code, const QByteArray &reason = {});
    // Cuts the connection without a close frame.
    void abort();
    bool isOpen() const { return m_open; }

signals:
    void pingReceived(const QByteArray &payload);
    void binaryReceived(const QByteArray &message);
    void textReceived(const QByteArray &utf8);
    void pongReceived(const QByteArray &payload);
    void protocolError(const QString &what);
    // The client's close frame arrived with this code (1005: none given).
    void closeReceived(quint16 code);
    // Emitted once: how it ended, the close code the client sent (0 when none).
    void finished(kelvo::devserver::WebSocketStream::Closed how, quint16 clientCode);

private:
    void readFrames();
    void writeFrame(quint8 opcode, const QByteArray &payload);
    void fail(quint16 code, const QString &what);
    void finish(Closed how);

    QPointer<QTcpSocket> m_socket;
    WebSocketFrameReader m_reader;
    bool m_open = true;
    bool m_closeSent = false;
    bool m_serverInitiated = false;
    bool m_finished = false;
    quint16 m_clientCode = 0;
    int m_pongDelayMs = 0;
};

} // namespace kelvo::devserver
