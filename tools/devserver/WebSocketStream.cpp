#include "WebSocketStream.h"

#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

namespace kelvo::devserver {

namespace {

enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

WebSocketStream::WebSocketStream(QTcpSocket *socket, const QByteArray &pending, QObject *parent)
    : QObject(parent), m_socket(socket), m_buffer(pending)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketStream::readFrames);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closeSent)
            finish(Closed::Dropped);
        else
            finish(m_serverInitiated ? Closed::ByServer : Closed::ByClient);
        deleteLater();
    });
    QMetaObject::invokeMethod(this, &WebSocketStream::readFrames, Qt::QueuedConnection);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(this, [this] {
            finish(Closed::Dropped);
            deleteLater();
        }, Qt::QueuedConnection);
    }
}

void WebSocketStream::readFrames()
{
    if (!m_socket)
        return;
    m_buffer.append(m_socket->readAll());
    while (m_open) {
        if (m_buffer.size() < 2)
            return;
        const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
        const bool fin = bytes[0] & 0x80;
        const quint8 reserved = bytes[0] & 0x70;
        const quint8 opcode = bytes[0] & 0x0F;
        const bool masked = bytes[1] & 0x80;
        quint64 length = bytes[1] & 0x7F;
        qsizetype at = 2;
        if (length == 126) {
            if (m_buffer.size() < 4)
                return;
            length = qFromBigEndian<quint16>(bytes + 2);
            at = 4;
        } else if (length == 127) {
            if (m_buffer.size() < 10)
                return;
            length = qFromBigEndian<quint64>(bytes + 2);
            at = 10;
        }
        if (reserved)
            return fail(1002, QStringLiteral("reserved bits set"));
        if (!masked)
            return fail(1002, QStringLiteral("unmasked client frame"));
        const bool control = opcode & 0x8;
        if (control && (!fin || length > 125))
            return fail(1002, QStringLiteral("malformed control frame"));
        if (!control && opcode != Continuation && opcode != Text && opcode != Binary)
            return fail(1002, QStringLiteral("unknown opcode %1").arg(opcode));
        if (control && opcode != Close && opcode != Ping && opcode != Pong)
            return fail(1002, QStringLiteral("unknown opcode %1").arg(opcode));
        if (length > quint64(maxMessageBytes) || quint64(m_message.size()) + length > quint64(maxMessageBytes))
            return fail(1009, QStringLiteral("message too big"));
        if (quint64(m_buffer.size()) < at + 4 + length)
            return;
        const uchar *mask = bytes + at;
        QByteArray payload = m_buffer.mid(at + 4, qsizetype(length));
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(uchar(payload[i]) ^ mask[i % 4]);
        m_buffer.remove(0, at + 4 + qsizetype(length));

        switch (opcode) {
        case Ping:
            if (m_pongDelayMs > 0)
                QTimer::singleShot(m_pongDelayMs, this, [this, payload] { sendPong(payload); });
            else
                sendPong(payload);
            emit pingReceived(payload);
            break;
        case Pong:
            emit pongReceived(payload);
            break;
        case Close: {
            if (payload.size() == 1)
                return fail(1002, QStringLiteral("malformed close frame"));
            m_clientCode = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
            emit closeReceived(m_clientCode);
            if (!m_closeSent) {
                QByteArray answer;
                if (payload.size() >= 2)
                    answer = payload.left(2);
                writeFrame(Close, answer);
                m_closeSent = true;
            }
            m_open = false;
            if (m_socket)
                m_socket->disconnectFromHost();
            return;
        }
        default: {
            if (opcode == Continuation) {
                if (!m_messageOpcode)
                    return fail(1002, QStringLiteral("continuation without a message"));
            } else {
                if (m_messageOpcode)
                    return fail(1002, QStringLiteral("new message inside a fragmented one"));
                m_messageOpcode = opcode;
                m_message.clear();
            }
            m_message.append(payload);
            if (!fin)
                break;
            const quint8 kind = std::exchange(m_messageOpcode, quint8(0));
            const QByteArray message = std::exchange(m_message, QByteArray());
            if (kind == Text) {
                if (!isValidUtf8(message))
                    return fail(1007, QStringLiteral("text message is not UTF-8"));
                emit textReceived(message);
            } else {
                emit binaryReceived(message);
            }
        }
        }
    }
}

void WebSocketStream::writeFrame(quint8 opcode, const QByteArray &payload)
{
    if (!m_socket || m_closeSent)
        return;
    QByteArray frame;
    frame.append(char(0x80 | opcode));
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
    writeFrame(Pong, payload);
}

void WebSocketStream::sendText(const QString &text)
{
    writeFrame(Text, text.toUtf8());
}

void WebSocketStream::close(quint16 code, const QByteArray &reason)
{
    if (!m_socket || m_closeSent)
        return;
    QByteArray payload(2, '\0');
    qToBigEndian<quint16>(code, payload.data());
    payload.append(reason.left(123));
    writeFrame(Close, payload);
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
    finish(Closed::Dropped);
    if (m_socket)
        m_socket->abort();
}

void WebSocketStream::fail(quint16 code, const QString &what)
{
    emit protocolError(what);
    close(code, what.toUtf8());
    if (!m_finished) {
        // Report it as broken even if the client completes the close handshake.
        m_finished = true;
        emit finished(Closed::Broken, m_clientCode);
    }
}

void WebSocketStream::finish(Closed how)
{
    if (m_finished)
        return;
    m_finished = true;
    m_open = false;
    emit finished(how, m_clientCode);
}

} // namespace kelvo::devserver
