#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The final identification. Request time-out = the set's connect, resource time-out = its write, each
// else 60 s.
class IdentifyService {
public:
    explicit IdentifyService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);
    IdentifyService(IdentifyService &&) noexcept;
    IdentifyService &operator=(IdentifyService &&) noexcept;
    ~IdentifyService();

    // GET "/identify".
    void identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback);

    const std::optional<TimeoutConfig> &timeoutConfig() const { return m_timeoutConfig; }
    Network &network();

private:
    std::optional<TimeoutConfig> m_timeoutConfig;
    std::unique_ptr<Network> m_network;
};

} // namespace kelvo
