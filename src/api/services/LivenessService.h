#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The liveness check. Request time-out = the set's connect, resource time-out = its write, each
// else 60 s.
class LivenessService {
public:
    explicit LivenessService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);
    LivenessService(LivenessService &&) noexcept;
    LivenessService &operator=(LivenessService &&) noexcept;
    ~LivenessService();

    // GET "/livenessCheck".
    void checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);

    const std::optional<TimeoutConfig> &timeoutConfig() const { return m_timeoutConfig; }
    Network &network();

private:
    std::optional<TimeoutConfig> m_timeoutConfig;
    std::unique_ptr<Network> m_network;
};

} // namespace kelvo
