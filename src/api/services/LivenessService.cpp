#include "api/services/LivenessService.h"

#include "api/network/Endpoints.h"

namespace kelvo {

LivenessService::LivenessService(std::optional<TimeoutConfig> timeoutConfig) : m_timeoutConfig(std::move(timeoutConfig)) {}
LivenessService::LivenessService(LivenessService &&) noexcept = default;
LivenessService &LivenessService::operator=(LivenessService &&) noexcept = default;
LivenessService::~LivenessService() = default;

Network &LivenessService::network()
{
    return services::network(m_network, m_timeoutConfig, services::TimeoutPolicy::connectAndWrite, apiEnv.url());
}

void LivenessService::checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::livenessCheck).string()), std::move(successCallback),
                      std::move(failureCallback));
}

} // namespace kelvo
