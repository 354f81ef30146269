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

    virtual ~StreamStrategy() = default;

    virtual SuccessCallback successCallback() const = 0;
    virtual void setSuccessCallback(SuccessCallback callback) = 0;
    virtual FailureCallback failureCallback() const = 0;
    virtual void setFailureCallback(FailureCallback callback) = 0;

    // Starts sending the movie at `fileUrl` (a local file URL) to the target `to`; returns at once.
    virtual void send(const QUrl &fileUrl, const QString &to) = 0;
};

} // namespace kelvo
