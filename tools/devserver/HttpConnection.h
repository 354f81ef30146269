// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"
#include "HttpRequestReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

namespace kelvo::devserver {

// HTTP is read by hand: Qt 6.4's QHttpServer cannot cut a reply midway nor hand over a raw socket.
// One client connection speaking HTTP/1.1: reads one request at a time (Content-Length or
// chunked bodies, keep-alive), hands it to the server, and writes the answer whenever the
// server gives it, now or later. Malformed input is answered with 400 and the connection closed.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(HttpConnection *, const HttpRequest &)>;
    // Called when the connection answers a request on its own (malformed input).
    using RejectHandler = std::function<void(HttpConnection *, const QByteArray &why, int status)>;

    HttpConnection(QTcpSocket *socket, Handler handler, RejectHandler reject, QObject *parent = nullptr);

    // Answers the request being served; reading resumes for the next one.
    void respond(const HttpResponse &response);
    // Cuts the connection in the middle of an answer.
    void drop();
    // Hands the raw socket (and any bytes already read past the request) over to another
    // protocol; the connection is finished afterwards.
    QTcpSocket *takeSocket(QByteArray *pending);

    // Milliseconds since the request being served was complete.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    bool busy() const { return m_state == State::Waiting; }

private:
    enum class State { Reading, Waiting, Closing, Gone };

    void readMore();
    void reject(int status, const QByteArray &why);
    void write(const HttpResponse &response, bool close);

    QPointer<QTcpSocket> m_socket;
    Handler m_handler;
    RejectHandler m_reject;
    HttpRequestReader m_reader;
    State m_state = State::Reading;
    bool m_closeAfter = false;
    QElapsedTimer m_clock;
};

} // namespace kelvo::devserver
