// SPDX-License-Identifier: Apache-2.0
#include "WebSocketFrameReader.h"

#include <QStringDecoder>
#include <QtEndian>

#include <utility>

namespace kelvo::devserver {

namespace {

// The whole message is decoded in one call, and hasError then reports whether any sequence in it
// was not valid UTF-8.
bool isValidUtf8(const QByteArray &bytes)
{
    // decode() only describes the work; it is done when the result becomes a string.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

using Event = WebSocketFrameReader::Event;

Event event(Event::Kind kind, QByteArray payload, quint16 code = 0)
{
    Event e;
    e.kind = kind;
    e.payload = std::move(payload);
    e.code = code;
    return e;
}

} // namespace

WebSocketFrameReader::Event WebSocketFrameReader::failed(quint16 code, const QString &what)
{
    // The error event is kept in m_error, so every later next() returns it unchanged. Clearing
    // both buffers means nothing already received is parsed afterwards.
    m_error = event(Event::Kind::Error, {}, code);
    m_error.error = what;
    m_buffer.clear();
    m_message.clear();
    return m_error;
}

WebSocketFrameReader::Event WebSocketFrameReader::next()
{
    if (m_error.kind == Event::Kind::Error)
        return m_error;
    while (true) {
        if (m_buffer.size() < 2)
            return {};
        const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
        const bool fin = bytes[0] & 0x80;
        const quint8 reserved = bytes[0] & 0x70;
        const quint8 opcode = bytes[0] & 0x0F;
        const bool masked = bytes[1] & 0x80;
        // The 7-bit length field uses 126 and 127 to announce a 16-bit or 64-bit length that
        // follows. Example: a 300-byte payload gives 126, then bytes 0x01 0x2C, and the header
        // ends at 4.
        quint64 length = bytes[1] & 0x7F;
        qsizetype at = 2;
        if (length == 126) {
            if (m_buffer.size() < 4)
                return {};
            length = qFromBigEndian<quint16>(bytes + 2);
            at = 4;
        } else if (length == 127) {
            if (m_buffer.size() < 10)
                return {};
            length = qFromBigEndian<quint64>(bytes + 2);
            at = 10;
        }
        // These checks run as soon as the length field is readable, before the payload has
        // arrived, so a bad frame fails without waiting for its body.
        if (reserved)
            return failed(1002, QStringLiteral("reserved bits set"));
        if (!masked)
            return failed(1002, QStringLiteral("unmasked client frame"));
        const bool control = opcode & 0x8;
        if (control && (!fin || length > 125))
            return failed(1002, QStringLiteral("malformed control frame"));
        if (!control && opcode != Continuation && opcode != Text && opcode != Binary)
            return failed(1002, QStringLiteral("unknown opcode %1").arg(opcode));
        if (control && opcode != Close && opcode != Ping && opcode != Pong)
            return failed(1002, QStringLiteral("unknown opcode %1").arg(opcode));
        // Checking the announced length fails a huge frame at once instead of buffering up to the
        // limit. The sum also catches a fragmented message whose parts add up past
        // maxMessageBytes.
        if (length > quint64(maxMessageBytes) || quint64(m_message.size()) + length > quint64(maxMessageBytes))
            return failed(1009, QStringLiteral("message too big"));
        // The 4-byte mask key follows the header. Example: a masked 5-byte payload with a 7-bit
        // length needs 2 + 4 + 5 = 11 bytes before it is read.
        if (quint64(m_buffer.size()) < at + 4 + length)
            return {};
        const uchar *mask = bytes + at;
        QByteArray payload = m_buffer.mid(at + 4, qsizetype(length));
        // Each payload byte is XORed with the mask byte at its position modulo 4.
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(uchar(payload[i]) ^ mask[i % 4]);
        // The frame leaves the buffer only once it is complete, so a partial frame waits there for
        // the next append.
        m_buffer.remove(0, at + 4 + qsizetype(length));

        switch (opcode) {
        case Ping:
            return event(Event::Kind::Ping, payload);
        case Pong:
            return event(Event::Kind::Pong, payload);
        case Close: {
            // A close payload is either empty or starts with a 2-byte code, so exactly one byte is
            // malformed.
            if (payload.size() == 1)
                return failed(1002, QStringLiteral("malformed close frame"));
            // An empty close frame is reported as 1005. The payload is passed whole, so the caller
            // can echo the code back.
            const quint16 code = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
            return event(Event::Kind::Close, payload, code);
        }
        default:
            // Control frames return above without touching m_message, so a ping that arrives
            // between fragments leaves the message being assembled intact.
            if (opcode == Continuation) {
                if (!m_messageOpcode)
                    return failed(1002, QStringLiteral("continuation without a message"));
            } else {
                if (m_messageOpcode)
                    return failed(1002, QStringLiteral("new message inside a fragmented one"));
                m_messageOpcode = opcode;
                m_message.clear();
            }
            m_message.append(payload);
            // A non-final fragment loops straight on to the next buffered frame instead of
            // returning to the caller.
            if (!fin)
                continue;
            // The opcode and the message are reset before returning, so the next data frame must
            // start a new message.
            const quint8 kind = std::exchange(m_messageOpcode, quint8(0));
            QByteArray message = std::exchange(m_message, QByteArray());
            if (kind == Text) {
                if (!isValidUtf8(message))
                    return failed(1007, QStringLiteral("text message is not UTF-8"));
                return event(Event::Kind::Text, message);
            }
            return event(Event::Kind::Binary, message);
        }
    }
}

} // namespace kelvo::devserver
