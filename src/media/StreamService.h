// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "media/WebSocket.h"

#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace kelvo {

// The streaming strategies' handle on one WebSocket connection. It makes the client lazily from
// the prepared request, and forwards connect, disconnect and the three writes. Events do not pass
// through it: they go from the client straight to the delegate given here (held weakly).
class StreamService {
public:
    using Completion = WebSocket::Completion;

    // The client follows TlsPolicy; nothing here loosens the certificate check.
    StreamService(const QNetworkRequest &request, WebSocketDelegate *delegate);

    const QNetworkRequest &request() const { return m_request; }

    void connect();
    void disconnect(quint16 closeCode = quint16(CloseCode::normal));
    // A callback belongs to its context object: WebSocket::write().
    void write(const QByteArray &data, const QObject *context = nullptr, Completion callback = {});
    void write(const QString &text, const QObject *context = nullptr, Completion callback = {});
    void ping(const QByteArray &data, const QObject *context = nullptr, Completion callback = {});

    // The client, created on first use and kept.
    WebSocket &socket();

private:
    QNetworkRequest m_request;
    QPointer<WebSocketDelegate> m_delegate;
    std::unique_ptr<WebSocket> m_socket;
};

} // namespace kelvo
