// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The liveness check, with the connect-and-write time-outs of docs/protocol.md §13 "Time-outs".
class LivenessService : public Service {
public:
    explicit LivenessService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // docs/protocol.md §11 "Liveness check: `GET /livenessCheck`".
    void checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
};

} // namespace kelvo
