// SPDX-License-Identifier: Apache-2.0
#include "media/StreamService.h"

namespace kelvo {

StreamService::StreamService(const QNetworkRequest &request, WebSocketDelegate *delegate)
    : m_request(request), m_delegate(delegate)
{
}

WebSocket &StreamService::socket()
{
    if (!m_socket) {
        m_socket = std::make_unique<WebSocket>(m_request);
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
    socket().disconnect(closeCode);
}

void StreamService::write(const QByteArray &data, Completion callback)
{
    socket().write(data, std::move(callback));
}

void StreamService::write(const QString &text, Completion callback)
{
    socket().write(text, std::move(callback));
}

void StreamService::ping(const QByteArray &data, Completion callback)
{
    socket().writePing(data, std::move(callback));
}

} // namespace kelvo
