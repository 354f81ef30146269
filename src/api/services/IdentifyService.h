// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The final identification, with the connect-and-write time-outs of docs/protocol.md
// §13 "Time-outs".
class IdentifyService : public Service {
public:
    explicit IdentifyService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // docs/protocol.md §12 "Identify: `GET /identify`".
    void identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);
};

} // namespace kelvo
