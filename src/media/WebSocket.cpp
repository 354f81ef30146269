// SPDX-License-Identifier: Apache-2.0
#include "media/WebSocket.h"

#include "api/network/OriginPolicy.h"
#include "core/Log.h"
#include "core/MainQueue.h"

#include <QNetworkInformation>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslSocket>
#include <QSslError>
#include <QTimer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtEndian>

#include <algorithm>
#include <climits>

namespace kelvo {

namespace {

HttpError socketError(QAbstractSocket::SocketError error, const QString &text)
{
    HttpError result;
    result.kind = error == QAbstractSocket::SocketTimeoutError ? HttpError::Kind::TimedOut : HttpError::Kind::Transport;
    result.detail = text;
    return result;
}

} // namespace

WebSocket::WebSocket(const QNetworkRequest &request) : m_request(request) {}

WebSocket::~WebSocket()
{
    if (m_socket) {
        // Nothing is reported once the client has gone.
        m_socket->disconnect();
        m_socket->abort();
    }
}

void WebSocket::setDelegate(WebSocketDelegate *delegate)
{
    m_delegate = delegate;
}

bool WebSocket::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_opened && !m_ended;
}

void WebSocket::connect()
{
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    if (!m_socket) {
        m_socket = std::make_unique<QWebSocket>();
        QWebSocket *socket = m_socket.get();
        socket->setMaxAllowedIncomingFrameSize(maximumIncomingBytes);
        socket->setMaxAllowedIncomingMessageSize(maximumIncomingBytes);
        // What the peer may send is small (pongs, the close): nothing much is read ahead.
        socket->setReadBufferSize(readBufferBytes);
        QObject::connect(socket, &QWebSocket::connected, socket, [this] { onConnected(); });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this] { onDisconnected(); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                         [this] { onError(); });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [this](const QString &text) { deliver(websocket::Text{text}); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                         [this](const QByteArray &data) { deliver(websocket::Binary{data}); });
        QObject::connect(socket, &QWebSocket::pong, socket, [this](quint64, const QByteArray &payload) {
            // Each pong gives the peer the time-out afresh for the pings still unanswered.
            m_pingsAwaiting = std::max(0, m_pingsAwaiting - 1);
            if (!m_closingByUs && m_pingsAwaiting > 0)
                m_deadline->start(silenceTimeout());
            else if (!m_closingByUs)
                m_deadline->stop();
            deliver(websocket::Pong{payload.isEmpty() ? std::nullopt : std::optional(payload)});
        });
        QObject::connect(socket, &QWebSocket::sslErrors, socket,
                         [this](const QList<QSslError> &errors) { m_tlsErrors = errors; });
        m_deadline = new QTimer(socket);
        m_deadline->setSingleShot(true);
        QObject::connect(m_deadline, &QTimer::timeout, socket, [this] { onDeadline(); });
        m_lifetime = new QTimer(socket);
        m_lifetime->setSingleShot(true);
        QObject::connect(m_lifetime, &QTimer::timeout, socket, [this] {
            if (m_ended || m_closingByUs)
                return;
            m_deadline->stop();
            m_ended = true;
            m_socket->abort();
            deliver(websocket::ErrorEvent{
                Error(socketError(QAbstractSocket::SocketTimeoutError,
                                  QStringLiteral("The stream took longer than its size allows")))});
        });
        watchReachability();
    }
    m_closingByUs = false;
    m_opened = false;
    m_ended = false;
    m_pingsAwaiting = 0;
    m_tlsErrors.clear();
    if (const QString why = OriginPolicy::refusal(m_request.url()); !why.isEmpty()) {
        consoleLine(why);
        m_ended = true;
        deliver(websocket::ErrorEvent{Error(OriginPolicy::refusedError())});
        return;
    }
    const bool secure = m_request.url().scheme().compare(QLatin1String("wss"), Qt::CaseInsensitive) == 0;
    m_tls = secure ? TlsPolicy::current() : TlsPolicy();
    if (secure) {
        if (!m_tls.problem().isEmpty()) {
            m_ended = true;
            deliver(
                websocket::ErrorEvent{Error(socketError(QAbstractSocket::SslHandshakeFailedError, m_tls.problem()))});
            return;
        }
        m_socket->setSslConfiguration(m_tls.configuration());
    }
    if (m_request.transferTimeout() > 0)
        m_deadline->start(m_request.transferTimeout());
    m_lifetime->stop();
    m_socket->open(m_request);
    // With pins, the server's key is checked before our handshake request (and its bearer)
    // leaves; a connection where that cannot be done is not made at all.
    if (secure && !m_tls.pins().isEmpty() && !watchHandshake())
        refuse(QStringLiteral("The stream's TLS connection cannot be checked against the pinned keys"));
}

bool WebSocket::watchHandshake()
{
    // QWebSocket tells nothing between the TLS handshake and its own handshake request, but the
    // TLS socket it has just made is its child. Its request is only buffered when `encrypted`
    // reaches QWebSocket (QSslSocket flushes on a later turn of the event loop), so aborting in a
    // later slot of the same signal keeps every byte of it off the wire.
    const QList<QSslSocket *> sockets = m_socket->findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
    bool watched = false;
    for (QSslSocket *tls : sockets) {
        watched = true;
        if (tls->property("kelvoPinWatched").toBool())
            continue;
        tls->setProperty("kelvoPinWatched", true);
        QObject::connect(tls, &QSslSocket::encrypted, tls, [this, tls] {
            if (m_ended || m_tls.accepts(tls->peerCertificate()))
                return;
            refuse(TlsPolicy::pinMismatchText());
        });
    }
    return watched;
}

void WebSocket::refuse(const QString &why)
{
    m_deadline->stop();
    m_lifetime->stop();
    m_ended = true;
    m_socket->abort();
    deliver(websocket::ErrorEvent{Error(socketError(QAbstractSocket::SslHandshakeFailedError, why))});
}

void WebSocket::disconnect(quint16 closeCode)
{
    if (!m_socket || m_ended)
        return;
    m_closingByUs = true;
    m_deadline->stop();
    m_lifetime->stop(); // the close has its own deadline
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_opened) {
        // QWebSocket::close() shuts the connection right after its close frame: its end would come
        // as soon as our last messages were handed to the system, while on a slow link they may
        // still be on their way, and the server's next request could overtake them. So the close
        // frame goes out behind them and the connection stays open until the server answers it
        // (QWebSocket then closes) or ends the connection: everything before it has been read.
        QTcpSocket *transport = transportSocket();
        const qint64 queued = transport ? transport->bytesToWrite() : 0;
        if (transport)
            transport->write(closeFrame(closeCode));
        else
            m_socket->close(QWebSocketProtocol::CloseCode(closeCode));
        // A peer that never answers is cut off after the silence time-out, plus the time what was
        // still queued needs at the slowest rate.
        m_deadline->start(int(std::min<qint64>(silenceTimeout() + queued * 1000 / slowestBytesPerSecond, INT_MAX)));
        return;
    }
    m_ended = true;
    m_socket->abort();
    deliver(websocket::Cancelled{});
}

void WebSocket::write(const QByteArray &data, const QObject *context, Completion completion)
{
    if (!isConnected() || m_closingByUs) // nothing follows our close
        return;
    m_socket->sendBinaryMessage(data);
    wrote(data.size());
    complete(context, std::move(completion));
}

void WebSocket::write(const QString &string, const QObject *context, Completion completion)
{
    if (!isConnected() || m_closingByUs) // nothing follows our close
        return;
    m_socket->sendTextMessage(string);
    wrote(string.toUtf8().size());
    complete(context, std::move(completion));
}

void WebSocket::writePing(const QByteArray &payload, const QObject *context, Completion completion)
{
    if (!isConnected() || m_closingByUs) // nothing follows our close
        return;
    m_socket->ping(payload);
    wrote(payload.size());
    ++m_pingsAwaiting;
    if (!m_closingByUs)
        m_deadline->start(silenceTimeout());
    complete(context, std::move(completion));
}

void WebSocket::wrote(qint64 bytes)
{
    // Each frame's head (at most 14 bytes) counts too.
    m_lifetimeMs += (bytes + 14) * 1000 / slowestBytesPerSecond;
    if (!m_closingByUs)
        m_lifetime->start(int(std::clamp<qint64>(m_lifetimeMs - m_clock.elapsed(), 0, INT_MAX)));
}

void WebSocket::deliver(WebSocketEvent event)
{
    // The connection is the events' context: they go with this client (it owns the connection
    // from the first connect() on, before any event).
    MainQueue::post(m_socket.get(), [this, event = std::move(event)] {
        if (WebSocketDelegate *delegate = m_delegate.data())
            delegate->didReceive(event, this);
    });
}

void WebSocket::complete(const QObject *context, Completion completion)
{
    if (!completion)
        return;
    MainQueue::post(context, [connection = QPointer<QWebSocket>(m_socket.get()), completion = std::move(completion)] {
        if (connection) // this client is still there
            completion();
    });
}

void WebSocket::onConnected()
{
    // Where the TLS socket could not be watched, the pins still hold before anything of ours is sent.
    if (!m_tls.pins().isEmpty() && !m_tls.accepts(m_socket->sslConfiguration().peerCertificate())) {
        refuse(TlsPolicy::pinMismatchText());
        return;
    }
    m_deadline->stop();
    m_opened = true;
    m_clock.start();
    m_lifetimeMs = streamBaseMs;
    m_lifetime->start(streamBaseMs);
    // QWebSocket keeps the handshake response headers to itself: the event carries none.
    websocket::Connected event;
    deliver(std::move(event));
}

void WebSocket::onDisconnected()
{
    m_deadline->stop();
    m_lifetime->stop();
    if (m_ended)
        return;
    m_ended = true;
    if (m_closingByUs) {
        deliver(websocket::Cancelled{});
    } else if (!m_opened) {
        deliver(websocket::ErrorEvent{Error(socketError(m_socket->error(), failureText()))});
    } else {
        deliver(websocket::Disconnected{m_socket->closeReason(), quint16(m_socket->closeCode())});
    }
}

void WebSocket::onError()
{
    if (m_ended || m_closingByUs)
        return;
    // A connection the peer dropped ends as "disconnected" through onDisconnected().
    if (m_opened && m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    m_deadline->stop();
    m_lifetime->stop();
    m_ended = true;
    deliver(websocket::ErrorEvent{Error(socketError(m_socket->error(), failureText()))});
}

QString WebSocket::failureText() const
{
    if (m_socket->error() == QAbstractSocket::SslHandshakeFailedError && !m_tlsErrors.isEmpty())
        return TlsPolicy::untrustedText(m_tlsErrors);
    return m_socket->errorString();
}

void WebSocket::onDeadline()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_opened && m_closingByUs) { // our close was never answered
        m_socket->abort();
        deliver(websocket::Cancelled{});
        return;
    }
    if (m_opened) {
        m_socket->abort();
        deliver(websocket::ErrorEvent{
            Error(socketError(QAbstractSocket::SocketTimeoutError, QStringLiteral("The server stopped answering")))});
        return;
    }
    m_socket->abort();
    deliver(websocket::ErrorEvent{
        Error(socketError(QAbstractSocket::SocketTimeoutError, QStringLiteral("The opening handshake timed out")))});
}

QTcpSocket *WebSocket::transportSocket() const
{
    // QWebSocket's TCP (or TLS) connection is its child; an earlier one may linger until deleted.
    const QList<QTcpSocket *> sockets = m_socket->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            return socket;
    }
    return nullptr;
}

QByteArray WebSocket::closeFrame(quint16 closeCode)
{
    // FIN + close, masked (a client masks every frame), two bytes of payload: the code.
    QByteArray frame;
    frame.append(char(0x88));
    frame.append(char(0x80 | 2));
    const quint32 key = QRandomGenerator::global()->generate();
    uchar mask[4];
    qToBigEndian<quint32>(key, mask);
    frame.append(reinterpret_cast<const char *>(mask), 4);
    frame.append(char(uchar(closeCode >> 8) ^ mask[0]));
    frame.append(char(uchar(closeCode & 0xFF) ^ mask[1]));
    return frame;
}

int WebSocket::silenceTimeout() const
{
    return m_request.transferTimeout() > 0 ? m_request.transferTimeout() : 5000;
}

void WebSocket::watchReachability()
{
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return;
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, m_socket.get(),
                     [this](QNetworkInformation::Reachability reachability) {
                         if (!m_opened || m_ended)
                             return;
                         deliver(websocket::ViabilityChanged{reachability
                                                             != QNetworkInformation::Reachability::Disconnected});
                     });
}

} // namespace kelvo
