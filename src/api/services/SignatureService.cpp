// SPDX-License-Identifier: Apache-2.0
#include "api/services/SignatureService.h"

#include "api/network/Endpoints.h"

namespace kelvo {

SignatureService::SignatureService(std::optional<TimeoutConfig> timeoutConfig)
    : Service(std::move(timeoutConfig), TimeoutPolicy::fixedSixty, BaseAddress::server)
{
}

void SignatureService::signature(const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                                 FailureCallback failureCallback)
{
    services::deliver(network().upload(Endpoints(Endpoints::uploadSignature).string(), {}, {}, data,
                                       QStringLiteral("file"), QStringLiteral("file.jpg"),
                                       QStringLiteral("image/jpeg")),
                      std::move(successCallback), std::move(failureCallback));
}

} // namespace kelvo
