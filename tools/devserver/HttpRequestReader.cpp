// SPDX-License-Identifier: Apache-2.0
#include "HttpRequestReader.h"

#include <QUrl>

#include <algorithm>

namespace kelvo::devserver {

namespace {

// Reads a chunked body from `*at` on, appending each whole chunk to `body` and moving `*at` past
// it, so that a body arriving in pieces is read once (`trailerScan` likewise for the trailers);
// `end` receives the index after the final CRLF. The trailers are held to `maxTrailer` bytes.
enum class Chunks { NeedMore, Done, Bad };
constexpr qsizetype maxSizeLine = 64;

Chunks decodeChunked(const QByteArray &data, qsizetype *at, qsizetype *trailerScan, qsizetype limit,
                     qsizetype maxTrailer, QByteArray *body, qsizetype *end)
{
    for (;;) {
        // The size line is refused once it is too long whether its end has come or not, so the
        // answer does not depend on how the bytes were cut on the way (the last byte may be the
        // CR of a line that is still short enough).
        const qsizetype lineEnd = data.indexOf("\r\n", *at);
        if (lineEnd < 0)
            return data.size() - *at > maxSizeLine + 1 ? Chunks::Bad : Chunks::NeedMore;
        if (lineEnd - *at > maxSizeLine)
            return Chunks::Bad;
        QByteArray sizeText = data.mid(*at, lineEnd - *at);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > limit || body->size() + size > limit)
            return Chunks::Bad;
        const qsizetype chunk = lineEnd + 2;
        if (size == 0) {
            // Trailers, ended by an empty line (right after the size line when there are none); the
            // search for it goes on where the last one stopped.
            if (data.mid(chunk, 2) == "\r\n") {
                *end = chunk + 2;
                return Chunks::Done;
            }
            const qsizetype blank = data.indexOf("\r\n\r\n", std::max(chunk, *trailerScan));
            if (blank < 0) {
                *trailerScan = std::max(chunk, data.size() - 3);
                return data.size() - chunk - 3 > maxTrailer ? Chunks::Bad : Chunks::NeedMore;
            }
            if (blank - chunk > maxTrailer)
                return Chunks::Bad;
            *end = blank + 4;
            return Chunks::Done;
        }
        if (data.size() < chunk + size + 2)
            return Chunks::NeedMore;
        if (data.mid(chunk + size, 2) != "\r\n")
            return Chunks::Bad;
        body->append(data.constData() + chunk, size);
        *at = chunk + size + 2;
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

HttpRequestReader::Step HttpRequestReader::next()
{
    if (m_errorStatus)
        return Step::Bad;
    if (!m_haveHead)
        return readHead();
    return readBody();
}

HttpRequest HttpRequestReader::takeRequest()
{
    return std::exchange(m_request, HttpRequest{});
}

HttpRequestReader::Step HttpRequestReader::bad(int status, const QByteArray &why)
{
    m_errorStatus = status;
    m_errorText = why;
    return Step::Bad;
}

HttpRequestReader::Step HttpRequestReader::readHead()
{
    // Too large as soon as no end of the head can come within the limit: the last three bytes
    // may be the start of the blank line.
    // The search goes on where the last one stopped: a head that trickles in is scanned once.
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n", m_scanned);
    if (headEnd < 0) {
        m_scanned = std::max<qsizetype>(0, m_buffer.size() - 3);
        return m_buffer.size() - 3 > maxHeadBytes ? bad(431, "request head too large") : Step::NeedMore;
    }
    m_scanned = 0;
    if (headEnd > maxHeadBytes)
        return bad(431, "request head too large");
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    m_buffer.remove(0, headEnd + 4);

    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/')
        || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return bad(400, "malformed request line");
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
        if (colon <= 0 || !isToken(line.left(colon)))
            return bad(400, "malformed header line");
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    m_closeAfter = parts[2] == "HTTP/1.0" || request.header("Connection").toLower().contains("close");
    m_chunked = request.header("Transfer-Encoding").toLower().contains("chunked");
    m_contentLength = 0;
    const QByteArray length = request.header("Content-Length");
    if (!m_chunked && !length.isEmpty()) {
        bool ok = false;
        const qlonglong value = length.toLongLong(&ok);
        if (!ok || value < 0)
            return bad(400, "malformed Content-Length");
        if (value > maxBodyBytes)
            return bad(413, "body too large");
        m_contentLength = qsizetype(value);
    }
    m_expectsContinue = request.header("Expect").toLower() == "100-continue";
    m_request = std::move(request);
    m_haveHead = true;
    return Step::Head;
}

HttpRequestReader::Step HttpRequestReader::readBody()
{
    if (m_chunked) {
        qsizetype end = 0;
        switch (
            decodeChunked(m_buffer, &m_scanned, &m_trailerScanned, maxBodyBytes, maxHeadBytes, &m_request.body, &end)) {
        case Chunks::NeedMore:
            return Step::NeedMore;
        case Chunks::Bad:
            return bad(400, "malformed chunked body");
        case Chunks::Done:
            m_buffer.remove(0, end);
            m_scanned = 0;
            m_trailerScanned = 0;
            m_haveHead = false;
            return Step::Request;
        }
    }
    if (m_buffer.size() < m_contentLength)
        return Step::NeedMore;
    m_request.body = m_buffer.left(m_contentLength);
    m_buffer.remove(0, m_contentLength);
    m_haveHead = false;
    return Step::Request;
}

} // namespace kelvo::devserver
