// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/network/Network.h"
#include "api/records/TimeoutConfig.h"

#include <memory>
#include <optional>

namespace kelvo {

// What every API service shares: the time-out set its owner chose, and one Network built on first
// use with the shared interceptor and then kept for every later request.
class Service {
public:
    // How a service turns its time-out set into its session's time-outs.
    enum class TimeoutPolicy {
        platformDefault, // the set is kept but not applied
        connectAndWrite, // request time-out = connect, resource time-out = write, each else 60 s
                         // (a value of 0 or below counts as absent)
    };
    // Where the service's paths are resolved.
    enum class BaseAddress {
        server, // the host's server address
        none,   // the caller passes full addresses
    };

    Service(Service &&) noexcept;
    Service &operator=(Service &&) noexcept;
    ~Service();

    const std::optional<TimeoutConfig> &timeoutConfig() const { return m_timeoutConfig; }
    // The request sender, built on first use and then kept.
    Network &network();

    static SessionConfiguration sessionConfiguration(const std::optional<TimeoutConfig> &set, TimeoutPolicy policy);

protected:
    Service(std::optional<TimeoutConfig> timeoutConfig, TimeoutPolicy policy, BaseAddress baseAddress);

private:
    std::optional<TimeoutConfig> m_timeoutConfig;
    TimeoutPolicy m_policy;
    BaseAddress m_baseAddress;
    std::unique_ptr<Network> m_network;
};

} // namespace kelvo
