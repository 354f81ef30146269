// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/network/TlsPolicy.h"
#include "media/WebSocketEvent.h"

#include <QNetworkRequest>
#include <QObject>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslError>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;
class QWebSocket;
class QTimer;

namespace kelvo {

class WebSocket;

// Receives every event of a connection. A QObject so that the client can hold it weakly.
class WebSocketDelegate : public QObject {
public:
    using QObject::QObject;
    virtual void didReceive(const WebSocketEvent &event, WebSocket *client) = 0;
};

// A WebSocket client over QWebSocket with the event set and per-write completions the
// transfer strategies rely on:
// - the handshake uses the request's URL, its header fields and its transfer time-out
//   (QNetworkRequest::transferTimeout, milliseconds; 0 means no time-out);
// - events and write completions arrive one at a time on the main queue, never inside the
//   call that caused them;
// - after our own disconnect() the end of the connection arrives as the cancelled event,
//   never as the disconnected one, once the peer has answered our close frame (so it has read
//   every message before it), also when the peer never answers (it is cut off after the
//   handshake time-out plus the time what was still queued needs at slowestBytesPerSecond);
//   nothing is written after the close; a close by the peer arrives as disconnected;
// - a peer that leaves a ping unanswered for the handshake time-out (5 s without one) is cut
//   off with a time-out error, so a stream never waits for a silent server without end (the
//   stream's three waits: docs/protocol.md §13 "Time-outs").
// - once open, a connection lasts at most streamBaseMs plus the time its own messages need at
//   slowestBytesPerSecond: a peer that keeps answering but never lets the stream end is cut off
//   with a time-out error all the same;
// Qt answers the peer's pings itself and never suggests a reconnect, so the ping and
// reconnect-suggested events are never raised. Viability follows QNetworkInformation's
// reachability while a connection is open. A wss connection follows TlsPolicy: the server's
// certificate is verified (nothing waives a complaint about it), and a server that matches no
// pinned key is cut off after the TLS handshake, before the WebSocket handshake request is
// written; with pins set, a connection whose TLS socket cannot be watched that way is refused
// before it is opened. An address OriginPolicy refuses (cleartext away from this machine, another scheme)
// ends at connect() with an error event, and nothing is sent.
// The peer's messages are what the stream needs (pongs, a short text): a frame or a message
// larger than maximumIncomingBytes closes the connection (1009), which arrives as disconnected.
class WebSocket {
public:
    using Completion = std::function<void()>;
    static constexpr quint64 maximumIncomingBytes = 64 * 1024;
    // What is read off the connection ahead of its frames.
    static constexpr qint64 readBufferBytes = 2 * maximumIncomingBytes;
    // The lifetime of an open connection: this much, plus what its own messages take at the rate.
    // Tests shorten the base.
    static inline int streamBaseMs = 10000;
    static constexpr qint64 slowestBytesPerSecond = 64000 / 8;

    explicit WebSocket(const QNetworkRequest &request);
    ~WebSocket();
    WebSocket(const WebSocket &) = delete;
    WebSocket &operator=(const WebSocket &) = delete;

    void setDelegate(WebSocketDelegate *delegate);
    WebSocketDelegate *delegate() const { return m_delegate; }
    const QNetworkRequest &request() const { return m_request; }
    bool isConnected() const;

    void connect();
    void disconnect(quint16 closeCode = quint16(CloseCode::normal));

    // Each completion runs on the main queue once the message has been handed to the
    // connection. It belongs to its context object, as a slot to its receiver: it is dropped
    // once the context or this client has gone (and at once without a context). A message
    // written while no connection is open is dropped and its completion never runs.
    void write(const QByteArray &data, const QObject *context = nullptr, Completion completion = {});
    void write(const QString &string, const QObject *context = nullptr, Completion completion = {});
    void writePing(const QByteArray &payload, const QObject *context = nullptr, Completion completion = {});

private:
    void deliver(WebSocketEvent event);
    void complete(const QObject *context, Completion completion);
    void onConnected();
    void onDisconnected();
    void onError();
    void onDeadline();
    void watchReachability();
    bool watchHandshake();
    void wrote(qint64 bytes);
    void refuse(const QString &why);
    QString failureText() const;
    int silenceTimeout() const;
    QTcpSocket *transportSocket() const;
    static QByteArray closeFrame(quint16 closeCode);

    QNetworkRequest m_request;
    QPointer<WebSocketDelegate> m_delegate;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer *m_deadline = nullptr; // the handshake, a pong, or our close must come before it fires; owned by m_socket
    QTimer *m_lifetime = nullptr; // the open connection must have ended before it fires; owned by m_socket
    qint64 m_lifetimeMs = 0;      // what the connection may last from its handshake (m_clock), grown by each write
    bool m_closingByUs = false;   // our disconnect() ends the connection as "cancelled"
    bool m_ended = true;          // the end of the current connection has been reported
    bool m_opened = false;        // the handshake completed
    int m_pingsAwaiting = 0;      // pings written whose pong has not come yet
    QElapsedTimer m_clock;        // since the handshake completed
    TlsPolicy m_tls;              // for a wss address: the policy of the current connection
    QList<QSslError> m_tlsErrors; // why the last TLS handshake refused the server
};

} // namespace kelvo
