// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::devserver {

// Reads what a WebSocket client sends after the handshake out of the connection's bytes, as they
// arrive: masked frames, fragmented messages put together, control frames between fragments.
// Knows nothing of sockets, so that anything a client may send can be fed to it directly. After
// a protocol violation it reports the same error again and reads nothing more.
class WebSocketFrameReader {
public:
    static constexpr qsizetype maxMessageBytes = 16 * 1024 * 1024;

    enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

    struct Event {
        enum class Kind { NeedMore, Ping, Pong, Close, Text, Binary, Error };
        Kind kind = Kind::NeedMore;
        QByteArray payload; // a control frame's payload, or a whole message (text: valid UTF-8)
        quint16 code = 0;   // Close: the client's close code (1005: none given); Error: the code to close with
        QString error;      // Error: what was wrong
    };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next thing the client said, or NeedMore until more bytes arrive.
    Event next();

private:
    Event failed(quint16 code, const QString &what);

    QByteArray m_buffer;
    QByteArray m_message;
    quint8 m_messageOpcode = 0;
    Event m_error;
};

} // namespace kelvo::devserver
