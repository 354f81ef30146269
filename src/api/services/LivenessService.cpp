// SPDX-License-Identifier: Apache-2.0
#include "api/services/LivenessService.h"

#include "api/network/Endpoints.h"

namespace kelvo {

// Connect and write values become the session's request and resource time-outs, each falling back
// to 60 seconds; paths resolve against the server address.
LivenessService::LivenessService(std::optional<TimeoutConfig> timeoutConfig)
    : Service(std::move(timeoutConfig), TimeoutPolicy::connectAndWrite, BaseAddress::server)
{
}

// A GET to the liveness-check endpoint, whose flat reply is decoded into StringResponse.
void LivenessService::checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::livenessCheck).string()), std::move(successCallback),
                      std::move(failureCallback));
}

} // namespace kelvo
