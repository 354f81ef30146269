// SPDX-License-Identifier: Apache-2.0
#include "api/network/HttpSession.h"

#include "api/network/OriginPolicy.h"
#include "core/Log.h"
#include "core/MainQueue.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QStringDecoder>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo {

namespace {

// Query and form bodies escape everything but the unreserved characters, "/" and "?".
QByteArray escape(const QString &text)
{
    return QUrl::toPercentEncoding(text, "/?");
}

QString scalarText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

void appendComponents(QList<QByteArray> &out, const QString &key, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            appendComponents(out, key + u'[' + it.key() + u']', it.value());
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        for (const QVariant &element : value.toList())
            appendComponents(out, key + QStringLiteral("[]"), element);
        return;
    default:
        out.append(escape(key) + '=' + escape(scalarText(value)));
    }
}

// "a=1&b=2", keys in order, as form bodies and query strings carry them.
QByteArray formEncoded(const Parameters &parameters)
{
    QList<QByteArray> components;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        appendComponents(components, it.key(), it.value());
    return components.join('&');
}

// Whole milliseconds, rounded up so that a sub-millisecond time-out still has a deadline (a
// transfer time-out of 0 would mean none).
int milliseconds(double seconds, double fallback)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = fallback;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(ms);
}

// The body as text: in the charset the reply names, else UTF-8 (the encoding of JSON).
QString bodyText(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).replace('"', "").trimmed();
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QByteArray methodVerb(HttpMethod method)
{
    switch (method) {
    case HttpMethod::get:
        return "GET";
    case HttpMethod::post:
        return "POST";
    case HttpMethod::put:
        return "PUT";
    }
    return "GET";
}

QByteArray quotedHeaderValue(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "").replace('\n', "");
    return bytes;
}

HttpError transportError(QNetworkReply::NetworkError code, const QString &detail)
{
    HttpError error;
    error.kind = code == QNetworkReply::TimeoutError              ? HttpError::Kind::TimedOut
                 : code == QNetworkReply::SslHandshakeFailedError ? HttpError::Kind::TlsRefused
                                                                  : HttpError::Kind::Transport;
    error.detail = detail;
    return error;
}

} // namespace

void DataRequest::responseString(std::function<void(const HttpStringResult &)> handler)
{
    bool over = false;
    {
        std::lock_guard lock(m_deliveryMutex);
        m_handler = std::move(handler);
        over = m_result.has_value();
    }
    if (over) {
        // Already over: still answer later, on the main queue, never inside the caller.
        MainQueue::post([self = shared_from_this()] { self->deliver(); });
    }
}

void DataRequest::deliver()
{
    std::function<void(const HttpStringResult &)> handler;
    HttpStringResult result;
    {
        std::lock_guard lock(m_deliveryMutex);
        if (!m_handler || !m_result)
            return;
        handler = std::exchange(m_handler, nullptr);
        result = *m_result;
    }
    handler(result);
}

void DataRequest::cancel()
{
    if (m_finished)
        return;
    m_cancelled = true;
    if (m_reply) {
        m_reply->abort();
        return;
    }
    if (m_session) {
        HttpError error;
        error.kind = HttpError::Kind::Cancelled;
        m_session->finish(shared_from_this(), {0, error});
    }
}

HttpSession::HttpSession(SessionConfiguration configuration, RequestInterceptor *interceptor)
    : m_configuration(configuration), m_interceptor(interceptor), m_manager(new QNetworkAccessManager)
{
    // Replies must belong to the GUI thread, where their signals are handled.
    if (QCoreApplication *app = QCoreApplication::instance(); app && m_manager->thread() != app->thread())
        m_manager->moveToThread(app->thread());
    m_manager->setAutoDeleteReplies(false);
}

HttpSession::~HttpSession()
{
    std::set<std::shared_ptr<DataRequest>> running;
    {
        std::lock_guard lock(m_runningMutex);
        running = m_running;
    }
    for (const auto &request : running) {
        request->m_cancelled = true;
        if (QNetworkReply *reply = request->m_reply) {
            // Our own handler of the reply's end finds it no longer current and leaves this
            // session alone. The reply keeps its other connections: Qt's own carry the abort to
            // the network thread, which stops sending.
            request->m_reply = nullptr;
            reply->abort();
            reply->deleteLater();
        }
        HttpError error;
        error.kind = HttpError::Kind::Cancelled;
        finish(request, {0, error});
    }
    m_manager->deleteLater();
}

std::shared_ptr<DataRequest> HttpSession::prepare(const QString &url, const HttpHeaders &headers,
                                                  const StatusCodeSet &accepted)
{
    auto request = std::make_shared<DataRequest>();
    request->m_session = this;
    request->m_accepted = accepted;
    {
        std::lock_guard lock(m_runningMutex);
        m_running.insert(request);
    }
    request->m_request.setUrl(QUrl(url, QUrl::StrictMode));
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request->m_request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

std::shared_ptr<DataRequest> HttpSession::request(const QString &url, HttpMethod method, const Parameters &parameters,
                                                  ParameterEncoding encoding, const HttpHeaders &headers,
                                                  const StatusCodeSet &accepted)
{
    auto request = prepare(url, headers, accepted);
    request->m_method = method;
    if (!parameters.isEmpty() && request->m_request.url().isValid()) {
        const bool inQuery = encoding == ParameterEncoding::urlQueryString
                             || (encoding == ParameterEncoding::urlDefault && method == HttpMethod::get);
        if (inQuery) {
            QUrl address = request->m_request.url();
            const QString existing = address.query(QUrl::FullyEncoded);
            const QString query = QString::fromLatin1(formEncoded(parameters));
            address.setQuery(existing.isEmpty() ? query : existing + u'&' + query, QUrl::StrictMode);
            request->m_request.setUrl(address);
        } else if (encoding == ParameterEncoding::json) {
            request->m_body = {QJsonDocument(QJsonObject::fromVariantMap(parameters)).toJson(QJsonDocument::Compact),
                               "application/json"};
        } else {
            request->m_body = {formEncoded(parameters), "application/x-www-form-urlencoded; charset=utf-8"};
        }
    }
    if (!request->m_body.contentType.isEmpty() && !request->m_request.hasRawHeader("Content-Type"))
        request->m_request.setRawHeader("Content-Type", request->m_body.contentType);
    start(request);
    return request;
}

std::shared_ptr<DataRequest> HttpSession::upload(const MultipartPart &part, const QString &url,
                                                 const HttpHeaders &headers, const StatusCodeSet &accepted)
{
    auto request = prepare(url, headers, accepted);
    request->m_method = HttpMethod::post;
    request->m_part = part;
    start(request);
    return request;
}

void HttpSession::start(const std::shared_ptr<DataRequest> &request)
{
    if (!MainQueue::isMainThread()) {
        std::weak_ptr<DataRequest> weak = request;
        MainQueue::post([weak] {
            if (auto request = weak.lock(); request && !request->m_finished && request->m_session)
                request->m_session->start(request);
        });
        return;
    }
    const QUrl url = request->m_request.url();
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        HttpError error;
        error.kind = HttpError::Kind::InvalidUrl;
        error.detail = url.errorString();
        failed(request, error, 0, {});
        return;
    }
    // Refused before the adapter: no token is put on a request that will not leave.
    if (const QString why = OriginPolicy::refusal(url); !why.isEmpty()) {
        consoleLine(why);
        finish(request, {0, OriginPolicy::refusedError()});
        return;
    }
    if (!m_interceptor) {
        send(request, request->m_request);
        return;
    }
    std::weak_ptr<DataRequest> weak = request;
    auto called = std::make_shared<bool>(false);
    m_interceptor->adapt(request->m_request, *this, [weak, called](QNetworkRequest adapted) {
        if (std::exchange(*called, true))
            return;
        auto request = weak.lock();
        if (!request || request->m_finished || !request->m_session)
            return;
        if (request->m_cancelled) {
            HttpError error;
            error.kind = HttpError::Kind::Cancelled;
            request->m_session->finish(request, {0, error});
            return;
        }
        request->m_session->send(request, std::move(adapted));
    });
}

void HttpSession::send(const std::shared_ptr<DataRequest> &request, QNetworkRequest adapted)
{
    // The idle limit is ours (below), not QNetworkRequest::setTransferTimeout: Qt restarts that
    // timer only when reply data arrives, never while the request body is being sent, so a long
    // upload on a slow link would end at the idle limit with its bytes still moving.
    const int idleTimeout =
        milliseconds(m_configuration.timeoutIntervalForRequest, SessionConfiguration().timeoutIntervalForRequest);
    // Each redirect is judged by OriginPolicy (below): credentials and bodies stay in the origin.
    adapted.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request->m_sent = adapted;
    request->m_timedOut = false;
    request->m_received.clear();
    request->m_tlsErrors.clear();
    request->m_pinRefused = false;
    request->m_refusal.clear();

    const bool secure = adapted.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    request->m_tls = secure ? TlsPolicy::current() : TlsPolicy();
    const TlsPolicy &tls = request->m_tls;
    if (secure) {
        if (!tls.problem().isEmpty()) {
            failed(request, transportError(QNetworkReply::SslHandshakeFailedError, tls.problem()), 0, {});
            return;
        }
        adapted.setSslConfiguration(tls.configuration());
        // HTTP/2 would carry later requests over a connection without a handshake of their own:
        // with pins, one request per connection check, over HTTP/1.1.
        if (!tls.pins().isEmpty())
            adapted.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // A kept-alive connection is not handshaken again: once the trust changes, every request
        // goes out on a fresh connection that is checked under the new policy.
        if (m_lastTls && !m_lastTls->sameTrust(tls))
            m_manager->clearConnectionCache();
        m_lastTls = tls;
    }

    QNetworkReply *reply = nullptr;
    if (request->m_part) {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedHeaderValue(request->m_part->name)
                                                     + "\"; filename=\"" + quotedHeaderValue(request->m_part->fileName)
                                                     + "\"");
        part.setRawHeader("Content-Type", quotedHeaderValue(request->m_part->mimeType));
        if (request->m_part->filePath.isEmpty()) {
            part.setBody(request->m_part->data);
        } else {
            // Read as it is sent; a resend opens the file again from its start.
            auto *file = new QFile(request->m_part->filePath, multipart);
            if (!file->open(QIODevice::ReadOnly)) {
                HttpError error;
                error.kind = HttpError::Kind::Transport;
                error.detail = file->errorString();
                delete multipart;
                finish(request, {0, error});
                return;
            }
            part.setBodyDevice(file);
        }
        multipart->append(part);
        reply = m_manager->post(adapted, multipart);
        multipart->setParent(reply);
    } else {
        reply = m_manager->sendCustomRequest(adapted, methodVerb(request->m_method), request->m_body.bytes);
    }
    request->m_reply = reply;
    // Qt's reader keeps no more than this ahead of what is read (below, on each delivery).
    reply->setReadBufferSize(maximumBodyBytes + 1);

    const int resourceTimeout = std::min(milliseconds(m_configuration.timeoutIntervalForResource,
                                                      SessionConfiguration().timeoutIntervalForResource),
                                         milliseconds(longestTransferSeconds, longestTransferSeconds));
    std::weak_ptr<DataRequest> weak = request;
    const auto refuse = [weak, reply](const QString &why) {
        if (auto request = weak.lock(); request && request->m_refusal.isEmpty()) {
            request->m_refusal = why;
            consoleLine(why);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, [weak, reply, refuse](const QUrl &target) {
        auto request = weak.lock();
        if (!request)
            return;
        const QString why = OriginPolicy::redirectRefusal(request->m_sent.url(), target);
        if (why.isEmpty())
            emit reply->redirectAllowed();
        else
            refuse(why);
    });
    // The body is held in memory until it is read: a reply that announces or delivers more than
    // the cap is cut off there.
    const auto tooLarge = [](qint64 bytes) {
        return QStringLiteral("The reply is larger than %1 bytes (%2 bytes): it is refused.")
            .arg(maximumBodyBytes)
            .arg(bytes);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, tooLarge] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maximumBodyBytes)
            refuse(tooLarge(announced));
    });
    // Read as it comes (which also lets Qt's reader go on within its buffer), and counted here.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, reply, refuse, tooLarge] {
        auto request = weak.lock();
        if (!request || !request->m_refusal.isEmpty())
            return;
        const qint64 held = request->m_received.size() + reply->bytesAvailable();
        if (held > maximumBodyBytes) {
            request->m_received.clear();
            refuse(tooLarge(held));
            return;
        }
        request->m_received += reply->readAll();
    });
    // Either limit ends the request as a time-out.
    const auto timeOut = [weak, reply] {
        if (auto request = weak.lock()) {
            request->m_timedOut = true;
            reply->abort();
        }
    };
    // The idle limit: the longest time without a byte moving either way. Every sign of progress,
    // the request body's included, starts it afresh.
    auto *idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(idleTimeout);
    QObject::connect(idle, &QTimer::timeout, reply, timeOut);
    const auto moved = [idle, idleTimeout] { idle->start(idleTimeout); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, [idle, idleTimeout](qint64 sent, qint64 total) {
        // Qt counts the body as sent once the kernel has taken it, and a sender's kernel holds
        // up to a few MB ahead of a slow link: the last of the body may still be on its way for
        // a while, unseen. Until the reply begins, that time is allowed on top, reckoned at the
        // slowest link a transfer is made for.
        qint64 ms = idleTimeout;
        if (total > 0 && sent >= total)
            ms += std::min(total, longestUnseenBytes) * 1000 / slowestBytesPerSecond;
        idle->start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, moved);
    QObject::connect(reply, &QNetworkReply::readyRead, idle, moved);
    QObject::connect(reply, &QNetworkReply::redirected, idle, moved);
    idle->start();
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [weak](qint64 sent, qint64 total) {
        if (auto request = weak.lock(); request && request->m_progress && total > 0)
            request->m_progress(sent, total);
    });
    // The total limit bounds the whole exchange.
    if (resourceTimeout > 0) {
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, timeOut);
        timer->start(resourceTimeout);
    }
    if (secure) {
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [weak](const QList<QSslError> &errors) {
            if (auto request = weak.lock())
                request->m_tlsErrors = errors;
        });
        // Emitted once the handshake is done and before the request is written (the network thread
        // waits for this slot): a server that matches no pin never sees a byte of the request.
        if (!tls.pins().isEmpty()) {
            QObject::connect(reply, &QNetworkReply::encrypted, reply, [weak, reply] {
                auto request = weak.lock();
                if (!request || request->m_tls.accepts(reply->sslConfiguration().peerCertificate()))
                    return;
                request->m_pinRefused = true;
                reply->abort();
            });
        }
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, weak, reply] {
        if (auto request = weak.lock(); request && request->m_reply == reply)
            received(request, reply);
        reply->deleteLater();
    });
}

void HttpSession::received(const std::shared_ptr<DataRequest> &request, QNetworkReply *reply)
{
    request->m_reply = nullptr;
    const QNetworkReply::NetworkError code = reply->error();
    const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() && request->m_refusal.isEmpty()
                                ? std::exchange(request->m_received, {}) + reply->readAll()
                                : QByteArray();
    request->m_received.clear();
    if (body.size() > maximumBodyBytes && request->m_refusal.isEmpty())
        request->m_refusal = QStringLiteral("The reply is larger than %1 bytes (%2 bytes): it is refused.")
                                 .arg(maximumBodyBytes)
                                 .arg(body.size());

    if (request->m_cancelled) {
        HttpError error;
        error.kind = HttpError::Kind::Cancelled;
        finish(request, {statusCode, error});
        return;
    }
    // The certificate is checked again as the answer arrives, whatever connection carried it.
    const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
    if (request->m_pinRefused || (!peer.isNull() && !request->m_tls.accepts(peer))) {
        // No later request may reuse a connection to a server that failed its pin.
        m_manager->clearConnectionCache();
        failed(request, transportError(QNetworkReply::SslHandshakeFailedError, TlsPolicy::pinMismatchText()), 0, {});
        return;
    }
    if (!request->m_refusal.isEmpty()) {
        failed(request, transportError(QNetworkReply::ProtocolFailure, request->m_refusal), 0, {});
        return;
    }
    if (code == QNetworkReply::SslHandshakeFailedError && !request->m_tlsErrors.isEmpty()) {
        failed(request, transportError(code, TlsPolicy::untrustedText(request->m_tlsErrors)), 0, {});
        return;
    }
    if (request->m_timedOut || code == QNetworkReply::OperationCanceledError) {
        // The idle or the total limit aborted it.
        HttpError error;
        error.kind = HttpError::Kind::TimedOut;
        error.detail = reply->errorString();
        failed(request, error, 0, {});
        return;
    }
    if (statusCode == 0 || (code != QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied)) {
        // No reply at all: connection, proxy or TLS failure, or a time-out.
        failed(request,
               transportError(code == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : code,
                              reply->errorString()),
               0, {});
        return;
    }
    if (!request->m_accepted.contains(statusCode)) {
        HttpError error;
        error.kind = HttpError::Kind::UnacceptableStatus;
        error.statusCode = statusCode;
        failed(request, error, statusCode, body);
        return;
    }
    finish(request, {statusCode, bodyText(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())});
}

void HttpSession::failed(const std::shared_ptr<DataRequest> &request, const HttpError &error, int statusCode,
                         const QByteArray &body)
{
    if (!m_interceptor) {
        finish(request, {statusCode, error});
        return;
    }
    FailedRequest failure{request->m_sent, statusCode, body, request->m_retryCount};
    std::weak_ptr<DataRequest> weak = request;
    auto called = std::make_shared<bool>(false);
    m_interceptor->retry(failure, *this, error, [weak, called, error, statusCode](RetryResult result) {
        if (std::exchange(*called, true))
            return;
        auto request = weak.lock();
        if (!request || request->m_finished || !request->m_session)
            return;
        if (result == RetryResult::retry && !request->m_cancelled) {
            ++request->m_retryCount;
            request->m_session->start(request);
            return;
        }
        request->m_session->finish(request, {statusCode, error});
    });
}

void HttpSession::finish(const std::shared_ptr<DataRequest> &request, HttpStringResult result)
{
    if (request->m_finished)
        return;
    request->m_finished = true;
    request->m_session = nullptr;
    // A finished request keeps no copy of what it carried (its Authorization among them).
    request->m_request = QNetworkRequest();
    request->m_sent = QNetworkRequest();
    request->m_body = {};
    request->m_part.reset();
    request->m_progress = nullptr;
    {
        std::lock_guard lock(request->m_deliveryMutex);
        request->m_result = std::move(result);
    }
    {
        std::lock_guard lock(m_runningMutex);
        m_running.erase(request);
    }
    MainQueue::post([request] { request->deliver(); });
}

} // namespace kelvo
