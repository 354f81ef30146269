#include "api/services/SignatureService.h"

#include "api/network/Endpoints.h"

namespace kelvo {

SignatureService::SignatureService(std::optional<TimeoutConfig> timeoutConfig) : m_timeoutConfig(std::move(timeoutConfig)) {}
SignatureService::SignatureService(SignatureService &&) noexcept = default;
SignatureService &SignatureService::operator=(SignatureService &&) noexcept = default;
SignatureService::~SignatureService() = default;

Network &SignatureService::network()
{
    return services::network(m_network, m_timeoutConfig, services::TimeoutPolicy::fixedSixty, apiEnv.url());
}

void SignatureService::signature(const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                                 FailureCallback failureCallback)
{
    services::deliver(network().upload(Endpoints(Endpoints::uploadSignature).string(), {}, {}, data,
                                       QStringLiteral("file"), QStringLiteral("file.jpg"), QStringLiteral("image/jpeg")),
                      std::move(successCallback), std::move(failureCallback));
}

} // namespace kelvo
