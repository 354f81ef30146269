#include "api/services/IdentifyService.h"

#include "api/network/Endpoints.h"

namespace kelvo {

IdentifyService::IdentifyService(std::optional<TimeoutConfig> timeoutConfig) : m_timeoutConfig(std::move(timeoutConfig)) {}
IdentifyService::IdentifyService(IdentifyService &&) noexcept = default;
IdentifyService &IdentifyService::operator=(IdentifyService &&) noexcept = default;
IdentifyService::~IdentifyService() = default;

Network &IdentifyService::network()
{
    return services::network(m_network, m_timeoutConfig, services::TimeoutPolicy::connectAndWrite, apiEnv.url());
}

void IdentifyService::identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::identify).string()), std::move(successCallback),
                      std::move(failureCallback));
}

} // namespace kelvo
