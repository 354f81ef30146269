// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The final identification. Request time-out = the set's connect, resource time-out = its write, each
// else 60 s.
class IdentifyService : public Service {
public:
    explicit IdentifyService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // GET "/identify".
    void identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
};

} // namespace kelvo
