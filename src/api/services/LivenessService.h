// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The liveness check. Request time-out = the set's connect, resource time-out = its write, each
// else 60 s.
class LivenessService : public Service {
public:
    explicit LivenessService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // GET "/livenessCheck".
    void checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
};

} // namespace kelvo
