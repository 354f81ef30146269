// SPDX-License-Identifier: Apache-2.0
#include "api/services/Service.h"

#include "api/AuthInterceptor.h"
#include "api/network/Endpoints.h"

#include <cmath>

namespace kelvo {

// Only stores the settings. No session or Network exists until network() is first called.
Service::Service(std::optional<TimeoutConfig> timeoutConfig, TimeoutPolicy policy, BaseAddress baseAddress)
    : m_timeoutConfig(std::move(timeoutConfig)), m_policy(policy), m_baseAddress(baseAddress)
{
}

Service::Service(Service &&) noexcept = default;
Service &Service::operator=(Service &&) noexcept = default;
Service::~Service() = default;

// Example: connectAndWrite with connect 15 and write absent gives a request time-out of 15 and a
// resource time-out of 60. A null set gives 60 for both.
SessionConfiguration Service::sessionConfiguration(const std::optional<TimeoutConfig> &set, TimeoutPolicy policy)
{
    constexpr double fallback = 60.0;
    // A time-out of 0 or below (or not a number) would switch the deadline off: it counts as absent.
    const auto usable = [](const std::optional<double> &seconds) {
        // Keeps the value only if it is present, finite and positive, so 0, -5, NaN and infinity
        // all become nullopt and take the fallback.
        return seconds && std::isfinite(*seconds) && *seconds > 0 ? seconds : std::nullopt;
    };
    SessionConfiguration configuration = SessionConfiguration::defaultConfiguration();
    switch (policy) {
    // The set is ignored and the platform's defaults stay in place.
    case TimeoutPolicy::platformDefault:
        break;
    case TimeoutPolicy::connectAndWrite:
        configuration.timeoutIntervalForRequest = set ? usable(set->connect).value_or(fallback) : fallback;
        configuration.timeoutIntervalForResource = set ? usable(set->write).value_or(fallback) : fallback;
        break;
    }
    return configuration;
}

Network &Service::network()
{
    // Built on the first call, so apiEnv.url() and the time-out set are read then. Later changes
    // to either never reach the Network already kept.
    if (!m_network) {
        auto session = std::make_shared<HttpSession>(sessionConfiguration(m_timeoutConfig, m_policy),
                                                     &AuthInterceptor::sharedInstance());
        // An empty base leaves each path as given, so callers must pass full addresses.
        const QString base = m_baseAddress == BaseAddress::server ? apiEnv.url() : QString();
        m_network = std::make_unique<Network>(std::move(session), base);
    }
    return *m_network;
}

} // namespace kelvo
