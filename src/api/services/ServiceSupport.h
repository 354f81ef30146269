// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"
#include "api/network/Network.h"
#include "api/services/Service.h"
#include "api/records/Decode.h"

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

template <class Record>
using SuccessCallback = std::function<void(std::optional<Record>)>;
using FailureCallback = std::function<void(const Error &)>;

namespace services {

// Attaches the common reply handling: the body decoded into Record (absent when it does not
// decode) to `success`, or the facility's error to `failure`; exactly one of them, once, on the
// main queue. `onFailure` runs first, for a service's own diagnostics.
template <class Record>
void deliver(const std::shared_ptr<DataRequest> &request, SuccessCallback<Record> success, FailureCallback failure,
             std::function<void(const HttpError &)> onFailure = {})
{
    request->responseString([success = std::move(success), failure = std::move(failure),
                             onFailure = std::move(onFailure)](const HttpStringResult &result) {
        if (const QString *text = result.value()) {
            if (success)
                success(decodeRecord<Record>(*text));
            return;
        }
        if (onFailure)
            onFailure(*result.error());
        if (failure)
            failure(Error(*result.error()));
    });
}

} // namespace services
} // namespace kelvo
