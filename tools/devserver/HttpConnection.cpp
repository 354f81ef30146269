#include "HttpConnection.h"

#include <QUrl>

namespace kelvo::devserver {

namespace {

// Reads a chunked body that starts at `from`; `end` receives the index after the final CRLF.
enum class Chunks { NeedMore, Done, Bad };

Chunks decodeChunked(const QByteArray &data, qsizetype from, qsizetype limit, QByteArray *body, qsizetype *end)
{
    body->clear();
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return data.size() - at > 64 ? Chunks::Bad : Chunks::NeedMore;
        QByteArray sizeText = data.mid(at, lineEnd - at);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > limit || body->size() + size > limit)
            return Chunks::Bad;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailers, ended by an empty line.
            const qsizetype trailerEnd = data.indexOf("\r\n", at);
            if (trailerEnd < 0)
                return Chunks::NeedMore;
            if (trailerEnd == at) {
                *end = at + 2;
                return Chunks::Done;
            }
            const qsizetype blank = data.indexOf("\r\n\r\n", at);
            if (blank < 0)
                return Chunks::NeedMore;
            *end = blank + 4;
            return Chunks::Done;
        }
        if (data.size() < at + size + 2)
            return Chunks::NeedMore;
        if (data.mid(at + size, 2) != "\r\n")
            return Chunks::Bad;
        body->append(data.constData() + at, size);
        at += size + 2;
    }
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c <= 32 || c >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Handler handler, RejectHandler reject, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)), m_reject(std::move(reject))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_state = State::Gone;
        deleteLater();
    });
    QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

void HttpConnection::readMore()
{
    if (!m_socket || m_state != State::Reading)
        return;
    m_buffer.append(m_socket->readAll());
    while (m_state == State::Reading) {
        if (!m_haveHead) {
            const Parse head = parseHead();
            if (head != Parse::Done)
                return;
        }
        const Parse body = parseBody();
        if (body != Parse::Done)
            return;
        m_haveHead = false;
        m_state = State::Waiting;
        m_clock.start();
        const HttpRequest request = std::exchange(m_request, HttpRequest{});
        m_handler(this, request);
    }
}

HttpConnection::Parse HttpConnection::parseHead()
{
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_buffer.size() > maxHeadBytes) {
            reject(431, "request head too large");
            return Parse::Bad;
        }
        return Parse::NeedMore;
    }
    if (headEnd > maxHeadBytes) {
        reject(431, "request head too large");
        return Parse::Bad;
    }
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    m_buffer.remove(0, headEnd + 4);

    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/')
        || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) {
        reject(400, "malformed request line");
        return Parse::Bad;
    }
    HttpRequest request;
    request.method = parts[0];
    request.target = parts[1];
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    request.path = QUrl::fromPercentEncoding(rawPath);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            reject(400, "malformed header line");
            return Parse::Bad;
        }
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    m_closeAfter = parts[2] == "HTTP/1.0"
        || request.header("Connection").toLower().contains("close");
    m_chunked = request.header("Transfer-Encoding").toLower().contains("chunked");
    m_contentLength = 0;
    const QByteArray length = request.header("Content-Length");
    if (!m_chunked && !length.isEmpty()) {
        bool ok = false;
        const qlonglong value = length.toLongLong(&ok);
        if (!ok || value < 0) {
            reject(400, "malformed Content-Length");
            return Parse::Bad;
        }
        if (value > maxBodyBytes) {
            reject(413, "body too large");
            return Parse::Bad;
        }
        m_contentLength = qsizetype(value);
    }
    if (request.header("Expect").toLower() == "100-continue" && m_socket)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_request = std::move(request);
    m_haveHead = true;
    return Parse::Done;
}

HttpConnection::Parse HttpConnection::parseBody()
{
    if (m_chunked) {
        qsizetype end = 0;
        switch (decodeChunked(m_buffer, 0, maxBodyBytes, &m_request.body, &end)) {
        case Chunks::NeedMore:
            return Parse::NeedMore;
        case Chunks::Bad:
            reject(400, "malformed chunked body");
            return Parse::Bad;
        case Chunks::Done:
            m_buffer.remove(0, end);
            return Parse::Done;
        }
    }
    if (m_buffer.size() < m_contentLength)
        return Parse::NeedMore;
    m_request.body = m_buffer.left(m_contentLength);
    m_buffer.remove(0, m_contentLength);
    return Parse::Done;
}

void HttpConnection::reject(int status, const QByteArray &why)
{
    m_state = State::Closing;
    m_clock.start();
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
    if (m_state != State::Waiting || !m_socket)
        return;
    write(response, m_closeAfter);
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
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.extraHeaders)
        out += name + ": " + value + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += response.body;
    m_socket->write(out);
    if (close) {
        m_state = State::Closing;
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
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    m_socket = nullptr;
    *pending = std::exchange(m_buffer, QByteArray());
    deleteLater();
    return socket;
}

} // namespace kelvo::devserver
