/*
 * Free-function forms of the service setup. One turns a time-out set and a policy into a session
 * configuration. The other fills a Network slot owned by the caller on its first use, with a
 * session that uses the shared interceptor and the given base address, and then returns that same
 * Network on every later call.
 */
#include "api/services/ServiceSupport.h"

#include "api/AuthInterceptor.h"

namespace kelvo::services {

SessionConfiguration sessionConfiguration(const std::optional<TimeoutConfig> &set, TimeoutPolicy policy)
{
    constexpr double fallback = 60.0;
    SessionConfiguration configuration = SessionConfiguration::defaultConfiguration();
    switch (policy) {
    case TimeoutPolicy::platformDefault:
        break;
    // Both time-outs are 60 seconds, whatever the set holds.
    case TimeoutPolicy::fixedSixty:
        configuration.timeoutIntervalForRequest = fallback;
        configuration.timeoutIntervalForResource = fallback;
        break;
    case TimeoutPolicy::connectAndWrite:
        // Any present value is used as given; only an absent set or an absent field takes 60
        // seconds.
        configuration.timeoutIntervalForRequest = set && set->connect ? *set->connect : fallback;
        configuration.timeoutIntervalForResource = set && set->write ? *set->write : fallback;
        break;
    }
    return configuration;
}

Network &network(std::unique_ptr<Network> &slot, const std::optional<TimeoutConfig> &set, TimeoutPolicy policy,
                 const QString &baseAddress)
{
    if (!slot) {
        auto session = std::make_shared<HttpSession>(sessionConfiguration(set, policy), &AuthInterceptor::sharedInstance());
        slot = std::make_unique<Network>(std::move(session), baseAddress);
    }
    return *slot;
}

} // namespace kelvo::services
