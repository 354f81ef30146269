// SPDX-License-Identifier: Apache-2.0
#include "media/StreamService.h"

namespace kelvo {

StreamService::StreamService(const QNetworkRequest &request, WebSocketDelegate *delegate)
    : m_request(request), m_delegate(delegate)
{
}

// Makes the client on the first call from the stored request and keeps it, so connect(),
// disconnect() and every write reach the same connection, and the delegate is set before any event
// can be posted.
WebSocket &StreamService::socket()
{
    if (!m_socket) {
        m_socket = std::make_unique<WebSocket>(m_request);
        // A delegate that has already been destroyed gives a null pointer here, and the client
        // then reports its events to no one.
        m_socket->setDelegate(m_delegate.data());
    }
    return *m_socket;
}

void StreamService::connect()
{
    socket().connect();
}

void StreamService::disconnect(quint16 closeCode)
{
    // Before any connect() this makes a client with no connection, and its disconnect() returns
    // without doing anything.
    socket().disconnect(closeCode);
}

void StreamService::write(const QByteArray &data, const QObject *context, Completion callback)
{
    socket().write(data, context, std::move(callback));
}

void StreamService::write(const QString &text, const QObject *context, Completion callback)
{
    socket().write(text, context, std::move(callback));
}

void StreamService::ping(const QByteArray &data, const QObject *context, Completion callback)
{
    socket().writePing(data, context, std::move(callback));
}

} // namespace kelvo
