// SPDX-License-Identifier: Apache-2.0
#include "HttpConnection.h"

namespace kelvo::devserver {

HttpConnection::HttpConnection(QTcpSocket *socket, Handler handler, RejectHandler reject, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)), m_reject(std::move(reject))
{
    // The socket becomes this object's child, so it is deleted along with the connection unless
    // takeSocket hands it away first.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    // Deletion is deferred because this runs inside the socket's own signal.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Gone;
        deleteLater();
    });
    // Queued so that bytes which arrived before readyRead was connected are still read, and so
    // that the handler never runs inside the constructor.
    QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

void HttpConnection::readMore()
{
    // While a request is being served or the connection is closing, new bytes wait in the socket
    // until respond() resumes reading.
    if (!m_socket || m_state != State::Reading)
        return;
    m_reader.append(m_socket->readAll());
    // If the handler answers synchronously, the state is back to Reading and the loop goes on to
    // parse a request that is already buffered.
    while (m_state == State::Reading) {
        switch (m_reader.next()) {
        case HttpRequestReader::Step::NeedMore:
            return;
        case HttpRequestReader::Step::Bad:
            reject(m_reader.errorStatus(), m_reader.errorText());
            return;
        case HttpRequestReader::Step::Head:
            if (m_reader.expectsContinue())
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            break;
        case HttpRequestReader::Step::Request: {
            // Waiting is set before the handler runs so that a respond() made from inside the
            // handler is accepted.
            m_state = State::Waiting;
            m_closeAfter = m_reader.closeAfter();
            m_clock.start();
            const HttpRequest request = m_reader.takeRequest();
            m_handler(this, request);
            break;
        }
        }
    }
}

void HttpConnection::reject(int status, const QByteArray &why)
{
    m_state = State::Closing;
    m_clock.start();
    // The reject handler sees the failure before the error reply is written, and that reply always
    // closes the connection.
    if (m_reject)
        m_reject(this, why, status);
    HttpResponse response;
    response.status = status;
    response.contentType = "text/plain";
    response.body = why + '\n';
    write(response, true);
}

void HttpConnection::respond(const HttpResponse &response)
{
    // A late or second answer, or one given after drop(), takeSocket() or a disconnect, is
    // ignored.
    if (m_state != State::Waiting || !m_socket)
        return;
    write(response, m_closeAfter);
    // write() switches to Closing when it closes, so reading resumes only on keep-alive, and it is
    // queued so that the next handler call does not nest inside this one.
    if (m_state == State::Waiting) {
        m_state = State::Reading;
        QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
    }
}

void HttpConnection::write(const HttpResponse &response, bool close)
{
    close = close || response.closeConnection;
    if (!m_socket)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    // Content-Length is always sent, even for an empty body, so a keep-alive client knows where
    // the reply ends.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.extraHeaders)
        out += name + ": " + value + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += response.body;
    m_socket->write(out);
    if (close) {
        m_state = State::Closing;
        // disconnectFromHost lets the pending bytes go out before the socket closes.
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::drop()
{
    m_state = State::Closing;
    if (!m_socket)
        return;
    // Cut off mid-reply: a client that saw no byte at all may silently resend the request on a
    // fresh connection, which would hide the failure.
    m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n{\"st");
    m_socket->disconnectFromHost();
}

QTcpSocket *HttpConnection::takeSocket(QByteArray *pending)
{
    QTcpSocket *socket = m_socket;
    m_state = State::Gone;
    if (!socket)
        return nullptr;
    // Cutting every signal keeps the disconnect handler from marking this object Gone and stops
    // the parser from reading the socket's new protocol.
    disconnect(socket, nullptr, this, nullptr);
    // Without a parent, the socket survives this object's deferred deletion; the caller now owns
    // it.
    socket->setParent(nullptr);
    m_socket = nullptr;
    *pending = m_reader.takeBuffer();
    deleteLater();
    return socket;
}

} // namespace kelvo::devserver
