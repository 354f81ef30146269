// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <functional>

namespace kelvo {

class HttpSession;

enum class RetryResult { retry, doNotRetry };

// A request that did not end with an accepted reply, as the retrier sees it.
struct FailedRequest {
    QNetworkRequest request; // the request as it was sent (after the adapter)
    int statusCode = 0;      // 0 when no reply arrived
    QByteArray responseBody;
    int retryCount = 0; // how many times it has been resent already
};

// Adapter side: may change each outgoing request, and completes exactly once with the request
// to send.
class RequestAdapter {
public:
    virtual ~RequestAdapter() = default;
    virtual void adapt(const QNetworkRequest &request, HttpSession &session,
                       std::function<void(QNetworkRequest)> completion) = 0;
};

// Retrier side: offered every failed request, completes exactly once. A retried request goes
// through the adapter again.
class RequestRetrier {
public:
    virtual ~RequestRetrier() = default;
    virtual void retry(const FailedRequest &request, HttpSession &session, const HttpError &error,
                       std::function<void(RetryResult)> completion) = 0;
};

class RequestInterceptor : public RequestAdapter, public RequestRetrier {};

} // namespace kelvo
