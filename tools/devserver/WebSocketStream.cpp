// SPDX-License-Identifier: Apache-2.0
#include "WebSocketStream.h"

#include <QTimer>
#include <QtEndian>

namespace kelvo::devserver {

WebSocketStream::WebSocketStream(QTcpSocket *socket, const QByteArray &pending, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    // Bytes read along with the handshake go in first, so they are parsed before anything the
    // socket delivers later.
    m_reader.append(pending);
    // The socket becomes a child of the stream, so the deleteLater calls below delete the socket
    // together with the stream.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketStream::readFrames);
    // If no close frame was sent, the connection was Dropped; otherwise, whichever side sent the
    // first close decides the outcome. finish ignores this call when fail or abort already
    // reported the end.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closeSent)
            finish(Closed::Dropped);
        else
            finish(m_serverInitiated ? Closed::ByServer : Closed::ByClient);
        deleteLater();
    });
    // Queued, so the pending bytes are parsed only after the creator has connected to the signals.
    QMetaObject::invokeMethod(this, &WebSocketStream::readFrames, Qt::QueuedConnection);
    // A socket that is already disconnected would never emit disconnected, so the end is reported
    // from the event loop instead.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                finish(Closed::Dropped);
                deleteLater();
            },
            Qt::QueuedConnection);
    }
}

void WebSocketStream::readFrames()
{
    if (!m_socket)
        return;
    m_reader.append(m_socket->readAll());
    // Clearing m_open (on close, fail or abort) stops this loop, so frames that follow a close are
    // never reported.
    while (m_open) {
        WebSocketFrameReader::Event event = m_reader.next();
        switch (event.kind) {
        case WebSocketFrameReader::Event::Kind::NeedMore:
            return;
        case WebSocketFrameReader::Event::Kind::Error:
            return fail(event.code, event.error);
        case WebSocketFrameReader::Event::Kind::Ping:
            // The delayed pong keeps its own copy of the payload. If a close frame was sent in the
            // meantime, writeFrame drops the pong.
            if (m_pongDelayMs > 0)
                QTimer::singleShot(m_pongDelayMs, this, [this, payload = event.payload] { sendPong(payload); });
            else
                sendPong(event.payload);
            emit pingReceived(event.payload);
            break;
        case WebSocketFrameReader::Event::Kind::Pong:
            emit pongReceived(event.payload);
            break;
        case WebSocketFrameReader::Event::Kind::Close:
            m_clientCode = event.code;
            emit closeReceived(m_clientCode);
            if (!m_closeSent) {
                // Only the first two bytes, the client's code, are echoed back; an empty close
                // payload gets an empty close in return.
                writeFrame(WebSocketFrameReader::Close, event.payload.left(2));
                m_closeSent = true;
            }
            m_open = false;
            if (m_socket)
                m_socket->disconnectFromHost();
            return;
        case WebSocketFrameReader::Event::Kind::Text:
            emit textReceived(event.payload);
            break;
        case WebSocketFrameReader::Event::Kind::Binary:
            emit binaryReceived(event.payload);
            break;
        }
    }
}

void WebSocketStream::writeFrame(quint8 opcode, const QByteArray &payload)
{
    if (!m_socket || m_closeSent)
        return;
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    // Server frames are sent unmasked as single final frames. Example lengths: 100 takes one byte;
    // 300 takes 126 plus 2 bytes; 70000 takes 127 plus 8 bytes.
    if (payload.size() < 126) {
        frame.append(char(payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(char(126));
        uchar length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        frame.append(reinterpret_cast<const char *>(length), 2);
    } else {
        frame.append(char(127));
        uchar length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        frame.append(reinterpret_cast<const char *>(length), 8);
    }
    frame.append(payload);
    m_socket->write(frame);
}

void WebSocketStream::sendPong(const QByteArray &payload)
{
    writeFrame(WebSocketFrameReader::Pong, payload);
}

void WebSocketStream::sendText(const QString &text)
{
    writeFrame(WebSocketFrameReader::Text, text.toUtf8());
}

void WebSocketStream::close(quint16 code, const QByteArray &reason)
{
    if (!m_socket || m_closeSent)
        return;
    QByteArray payload(2, '\0');
    qToBigEndian<quint16>(code, payload.data());
    // A control frame's payload is limited to 125 bytes: 2 for the code and at most 123 for the
    // reason.
    payload.append(reason.left(123));
    writeFrame(WebSocketFrameReader::Close, payload);
    // This flag is set only after the write, because writeFrame refuses to send anything once it
    // is true.
    m_closeSent = true;
    m_serverInitiated = true;
    m_open = false;
    // A client that never answers the close is cut off after a grace period.
    QTimer::singleShot(2000, this, [this] {
        if (m_socket)
            m_socket->abort();
    });
}

void WebSocketStream::abort()
{
    m_open = false;
    // finish runs before the socket is aborted, so when the disconnected handler later calls
    // finish, that call does nothing.
    finish(Closed::Dropped);
    if (m_socket)
        m_socket->abort();
}

void WebSocketStream::fail(quint16 code, const QString &what)
{
    emit protocolError(what);
    // The reader's error code (1002, 1007 or 1009) becomes the close code, and the error text
    // becomes the reason, cut to 123 bytes.
    close(code, what.toUtf8());
    if (!m_finished) {
        // Report it as broken even if the client completes the close handshake.
        m_finished = true;
        emit finished(Closed::Broken, m_clientCode);
    }
}

void WebSocketStream::finish(Closed how)
{
    // This guard keeps finished to a single emission across fail, abort and disconnect.
    if (m_finished)
        return;
    m_finished = true;
    m_open = false;
    emit finished(how, m_clientCode);
}

} // namespace kelvo::devserver
