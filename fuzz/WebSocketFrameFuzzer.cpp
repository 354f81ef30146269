// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes, as what a WebSocket client sends after the handshake, to the development
// server's frame reader.
//
// The bytes are read twice: all at once, and cut into pieces of a size the first byte chooses, as
// a socket may deliver them. Both readings must report the same things and end the same way, and
// what is reported must keep the protocol's bounds: control payloads of at most 125 bytes,
// messages under the limit, text that is UTF-8, an error with a close code that says why.

#include "WebSocketFrameReader.h"

#include <QList>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

using kelvo::devserver::WebSocketFrameReader;
using Event = WebSocketFrameReader::Event;
using Kind = Event::Kind;

void check(const Event &event)
{
    switch (event.kind) {
    case Kind::Ping:
    case Kind::Pong:
    case Kind::Close:
        if (event.payload.size() > 125)
            std::abort();
        if (event.kind == Kind::Close && event.payload.size() == 1)
            std::abort();
        break;
    case Kind::Text: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(event.payload);
        if (decoder.hasError())
            std::abort();
        [[fallthrough]];
    }
    case Kind::Binary:
        if (event.payload.size() > WebSocketFrameReader::maxMessageBytes)
            std::abort();
        break;
    case Kind::Error:
        if (event.error.isEmpty() || (event.code != 1002 && event.code != 1007 && event.code != 1009))
            std::abort();
        break;
    case Kind::NeedMore:
        break;
    }
}

// Everything the reader reports, up to the first close or error (where the server stops reading).
QList<Event> read(const QByteArray &bytes, qsizetype piece)
{
    WebSocketFrameReader reader;
    QList<Event> events;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        for (Event event = reader.next(); event.kind != Kind::NeedMore; event = reader.next()) {
            check(event);
            events.append(event);
            if (event.kind == Kind::Close || event.kind == Kind::Error)
                return events;
        }
    }
    return events;
}

bool same(const Event &a, const Event &b)
{
    return a.kind == b.kind && a.payload == b.payload && a.code == b.code && a.error == b.error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 32;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const QList<Event> whole = read(bytes, qMax<qsizetype>(1, bytes.size()));
    const QList<Event> pieces = read(bytes, piece);
    if (whole.size() != pieces.size())
        std::abort();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (!same(whole[i], pieces[i]))
            std::abort();
    }
    return 0;
}
