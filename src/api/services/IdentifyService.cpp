// SPDX-License-Identifier: Apache-2.0
#include "api/services/IdentifyService.h"

#include "api/network/Endpoints.h"

namespace kelvo {

// Applies the given connect and write values to its session, each falling back to 60 seconds;
// paths resolve against the server address.
IdentifyService::IdentifyService(std::optional<TimeoutConfig> timeoutConfig)
    : Service(std::move(timeoutConfig), TimeoutPolicy::connectAndWrite, BaseAddress::server)
{
}

// A GET to the identify endpoint. The body is decoded into StringResponse, or the error is passed
// to failureCallback.
void IdentifyService::identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::identify).string()), std::move(successCallback),
                      std::move(failureCallback));
}

} // namespace kelvo
