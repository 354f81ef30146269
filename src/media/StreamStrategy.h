// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace kelvo {

// A way of sending the recorded clip to the server. The outcome of a transfer arrives through
// exactly one of the two callbacks, once, on the main queue. An empty callback is simply not
// called.
class StreamStrategy {
public:
    using SuccessCallback = std::function<void()>;
    using FailureCallback = std::function<void(const Error &)>;

    StreamStrategy(SuccessCallback successCallback, FailureCallback failureCallback)
        : m_successCallback(std::move(successCallback)), m_failureCallback(std::move(failureCallback))
    {
    }
    virtual ~StreamStrategy() = default;

    SuccessCallback successCallback() const { return m_successCallback; }
    void setSuccessCallback(SuccessCallback callback) { m_successCallback = std::move(callback); }
    FailureCallback failureCallback() const { return m_failureCallback; }
    void setFailureCallback(FailureCallback callback) { m_failureCallback = std::move(callback); }

    // Starts sending the movie at `fileUrl` (a local file URL) to the target `to`; returns at once.
    virtual void send(const QUrl &fileUrl, const QString &to) = 0;

private:
    SuccessCallback m_successCallback;
    FailureCallback m_failureCallback;
};

} // namespace kelvo
