// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/network/HttpTypes.h"
#include "api/network/RequestInterceptor.h"
#include "api/network/TlsPolicy.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class QNetworkAccessManager;
class QNetworkReply;

namespace kelvo {

// The time-outs of a session, in seconds. The request time-out is the idle limit of a request:
// the longest time without a byte moving in either direction (a request body being sent counts);
// the resource time-out the longest time for a whole exchange. No request
// waits without a deadline: zero, less or not a number stands for the default value, and the
// session never lets a whole transfer run longer than HttpSession::longestTransferSeconds (the
// resource default below is the platform's value as configured, not what a request may take).
struct SessionConfiguration {
    // The platform's own request time-out, which a session has unless it is configured otherwise.
    // Tests of a silent server shorten it so as not to sit out a whole minute.
    static inline double platformRequestTimeout = 60.0;

    double timeoutIntervalForRequest = platformRequestTimeout;
    double timeoutIntervalForResource = 7 * 24 * 60 * 60.0;

    static SessionConfiguration defaultConfiguration() { return {}; }
};

class HttpSession;

// One started request. Attach the response handler right after starting it; the handler runs
// exactly once, on the main queue.
class DataRequest : public std::enable_shared_from_this<DataRequest> {
public:
    void responseString(std::function<void(const HttpStringResult &)> handler);
    int retryCount() const { return m_retryCount; }
    // Called on the main queue as the request body leaves: bytes sent so far, and in all. A
    // resent request starts again from 0.
    void uploadProgress(std::function<void(qint64 sent, qint64 total)> handler) { m_progress = std::move(handler); }
    // Abandons the request; its handler gets a cancelled error.
    void cancel();

private:
    friend class HttpSession;
    struct Body {
        QByteArray bytes;
        QByteArray contentType;
    };

    HttpSession *m_session = nullptr;
    QNetworkRequest m_request; // before the adapter
    HttpMethod m_method = HttpMethod::get;
    Body m_body;
    QByteArray m_received; // of the reply's body, read so far
    std::optional<MultipartPart> m_part;
    StatusCodeSet m_accepted{{200, 299}};
    QNetworkRequest m_sent; // the last request that left, after the adapter
    QPointer<QNetworkReply> m_reply;
    int m_retryCount = 0;
    bool m_timedOut = false; // the idle or the total limit ended the last attempt
    std::function<void(qint64, qint64)> m_progress;
    TlsPolicy m_tls;              // the policy the last request left under (https)
    QList<QSslError> m_tlsErrors; // why the last handshake refused the server
    bool m_pinRefused = false;    // the server's key matched no pin
    QString m_refusal;            // why the session stopped the reply (a redirect, its size)
    bool m_cancelled = false;
    bool m_finished = false;
    // The result and the handler meet on the main queue; the handler may be attached from the
    // thread that started the request.
    std::mutex m_deliveryMutex;
    std::optional<HttpStringResult> m_result;
    std::function<void(const HttpStringResult &)> m_handler;
    void deliver();
};

// An HTTP session over QtNetwork with one request interceptor. Its network work runs on the
// GUI thread (a request started elsewhere is handed over to it) and its completions are
// delivered on the main queue. Destroying it cancels what is still running. HTTPS follows
// TlsPolicy, read as each request leaves. Every address, and every redirect, passes OriginPolicy
// first: a refused one fails with a transport error that names the setting, and nothing is sent.
// A reply body larger than maximumBodyBytes is cut off as soon as its header or its bytes say so.
// While pins are set, requests go over HTTP/1.1 only, so that each connection is checked once
// before its first request.
class HttpSession {
public:
    static constexpr qint64 maximumBodyBytes = 4 * 1024 * 1024;
    static constexpr double longestTransferSeconds = 600;
    // What a request body may still have in the kernel once Qt counts it as sent, and the rate it
    // is reckoned to drain at (64 kbit/s): see the idle limit in send().
    static constexpr qint64 longestUnseenBytes = 4 * 1024 * 1024;
    static constexpr qint64 slowestBytesPerSecond = 64000 / 8;

    explicit HttpSession(SessionConfiguration configuration = SessionConfiguration::defaultConfiguration(),
                         RequestInterceptor *interceptor = nullptr);
    ~HttpSession();
    HttpSession(const HttpSession &) = delete;
    HttpSession &operator=(const HttpSession &) = delete;

    const SessionConfiguration &configuration() const { return m_configuration; }
    RequestInterceptor *interceptor() const { return m_interceptor; }

    std::shared_ptr<DataRequest> request(const QString &url, HttpMethod method, const Parameters &parameters,
                                         ParameterEncoding encoding, const HttpHeaders &headers,
                                         const StatusCodeSet &accepted);
    std::shared_ptr<DataRequest> upload(const MultipartPart &part, const QString &url, const HttpHeaders &headers,
                                        const StatusCodeSet &accepted);

private:
    friend class DataRequest;
    std::shared_ptr<DataRequest> prepare(const QString &url, const HttpHeaders &headers, const StatusCodeSet &accepted);
    void start(const std::shared_ptr<DataRequest> &request);
    void send(const std::shared_ptr<DataRequest> &request, QNetworkRequest adapted);
    void received(const std::shared_ptr<DataRequest> &request, QNetworkReply *reply);
    void failed(const std::shared_ptr<DataRequest> &request, const HttpError &error, int statusCode,
                const QByteArray &body);
    void finish(const std::shared_ptr<DataRequest> &request, HttpStringResult result);

    SessionConfiguration m_configuration;
    RequestInterceptor *m_interceptor = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    std::optional<TlsPolicy> m_lastTls; // the policy the last HTTPS request left under
    std::mutex m_runningMutex;
    std::set<std::shared_ptr<DataRequest>> m_running;
};

} // namespace kelvo
