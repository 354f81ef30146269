// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"

#include <QByteArray>

#include <utility>

namespace kelvo::devserver {

// Reads HTTP/1.1 requests out of the bytes of one connection, as they arrive: the request line,
// the headers, then a Content-Length or chunked body. Knows nothing of sockets, so that anything
// a client may send can be fed to it directly. Once it has said Bad it stays Bad.
class HttpRequestReader {
public:
    static constexpr qsizetype maxHeadBytes = 32 * 1024;
    static constexpr qsizetype maxBodyBytes = 128 * 1024 * 1024;

    enum class Step {
        NeedMore, // nothing more can be read until more bytes arrive
        Head,     // a request's head is read, its body may still be to come (see expectsContinue())
        Request,  // a whole request is read: takeRequest()
        Bad,      // malformed input: errorStatus() and errorText() say why
    };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Reads as far as the bytes allow; call again after Head and after taking a Request.
    Step next();

    // The request whose head has been read (whole once next() said Request).
    const HttpRequest &request() const { return m_request; }
    HttpRequest takeRequest();
    // The client asked to close the connection after this request (HTTP/1.0, Connection: close).
    bool closeAfter() const { return m_closeAfter; }
    // The client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const { return m_expectsContinue; }

    int errorStatus() const { return m_errorStatus; }
    const QByteArray &errorText() const { return m_errorText; }

    // The bytes read past the last request, handed over with the connection.
    QByteArray takeBuffer() { return std::exchange(m_buffer, QByteArray()); }

private:
    Step readHead();
    Step readBody();
    Step bad(int status, const QByteArray &why);

    QByteArray m_buffer;
    HttpRequest m_request;
    bool m_haveHead = false;
    bool m_chunked = false;
    bool m_closeAfter = false;
    bool m_expectsContinue = false;
    qsizetype m_contentLength = 0;
    // How far the buffer has been read: the head's search for its end, or the chunks decoded.
    qsizetype m_scanned = 0;
    qsizetype m_trailerScanned = 0;
    int m_errorStatus = 0;
    QByteArray m_errorText;
};

} // namespace kelvo::devserver
