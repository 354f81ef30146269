// SPDX-License-Identifier: Apache-2.0
#include "RawStreamClient.h"

#include "ServerClient.h"
#include "TestSupport.h"

#include <QtEndian>

// Connects with a five-second limit, writes the whole upgrade request at once, then gathers the
// reply until its header block ends. Only a status line that begins "HTTP/1.1 101" counts as
// success, so any other status or a dropped connection returns false.
bool RawStreamClient::open(const QUrl &link, const QString &accessToken)
{
    // The URL must carry an explicit port, since QUrl::port() gives -1 when it has none.
    m_socket.connectToHost(link.host(), quint16(link.port()));
    if (!m_socket.waitForConnected(5000))
        return false;
    m_socket.write("GET " + link.path().toLatin1() + " HTTP/1.1\r\nHost: " + link.host().toLatin1()
                   + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\nUser-Agent: okhttp\r\nAuthorization: "
                   + bearer(accessToken) + "\r\n\r\n");
    // Bytes are appended on every poll because the reply can arrive in pieces. A socket that
    // leaves the connected state also ends the wait, so a refusal does not stall until the
    // timeout.
    QByteArray answer;
    kelvo::test::waitUntil([&] {
        answer += m_socket.readAll();
        return answer.contains("\r\n\r\n") || m_socket.state() != QAbstractSocket::ConnectedState;
    });
    return answer.startsWith("HTTP/1.1 101");
}

// Builds one final frame (bit 0x80 of the first byte). The length byte always has the mask bit set
// and holds the size in 7 bits, or 126 plus a 16-bit big-endian size, or 127 plus a 64-bit one.
// For example, a 300-byte payload gives 0xFE, 0x01, 0x2C.
void RawStreamClient::frame(quint8 opcode, const QByteArray &payload)
{
    QByteArray bytes;
    bytes.append(char(0x80 | opcode));
    if (payload.size() < 126) {
        bytes.append(char(0x80 | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        bytes.append(char(0x80 | 126));
        uchar length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        bytes.append(reinterpret_cast<const char *>(length), 2);
    } else {
        bytes.append(char(0x80 | 127));
        uchar length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        bytes.append(reinterpret_cast<const char *>(length), 8);
    }
    // Client frames must be masked: each payload byte is XORed with mask[i % 4], and the server
    // undoes this with the same four key bytes sent here.
    const char mask[4] = {'\x1b', '\x2c', '\x3d', '\x4e'};
    bytes.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        bytes.append(char(payload[i] ^ mask[i % 4]));
    m_socket.write(bytes);
}

void RawStreamClient::ping(const QByteArray &payload)
{
    frame(0x9, payload);
}

void RawStreamClient::ping(qint64 index)
{
    // Index 5 becomes 05 followed by seven zero bytes; -1 becomes eight 0xFF bytes.
    QByteArray payload(8, '\0');
    qToLittleEndian<qint64>(index, payload.data());
    ping(payload);
}

void RawStreamClient::binary(const QByteArray &message)
{
    frame(0x2, message);
}

void RawStreamClient::text(const QByteArray &utf8)
{
    frame(0x1, utf8);
}

void RawStreamClient::close(quint16 code)
{
    // The close code goes first in big-endian order, as the close frame requires. The flush pushes
    // it out without waiting for the peer.
    QByteArray payload(2, '\0');
    qToBigEndian<quint16>(code, payload.data());
    frame(0x8, payload);
    m_socket.flush();
}

void RawStreamClient::cut()
{
    // Pending frames are drained first, with up to five seconds per wait, so the server receives
    // them before the TCP connection ends with no close frame.
    while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) {
    }
    m_socket.disconnectFromHost();
}
