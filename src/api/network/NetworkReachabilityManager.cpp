// SPDX-License-Identifier: Apache-2.0
#include "api/network/NetworkReachabilityManager.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <atomic>
#include <mutex>

namespace kelvo {

namespace {

// -1: real answer; 0: simulated offline; 1: simulated online.
std::atomic<int> simulated{-1};

} // namespace

// Returns at the first interface that is both up and running; one that is up with no carrier does
// not count, and an empty interface list gives false.
bool NetworkReachabilityManager::interfacesReachable()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}

std::unique_ptr<NetworkReachabilityManager> NetworkReachabilityManager::make()
{
    // Built with new because the constructor is private to make_unique; this never returns null.
    return std::unique_ptr<NetworkReachabilityManager>(new NetworkReachabilityManager);
}

bool NetworkReachabilityManager::isReachable() const
{
    // A simulated answer wins over the platform and the interfaces; it is atomic so a test may set
    // it from another thread.
    if (const int forced = simulated.load(); forced >= 0)
        return forced == 1;
    // Try to load the platform's monitor once; where none loads, the interfaces answer.
    static std::once_flag loadOnce;
    // The backend load is tried once per process, even when it fails; later calls use whatever
    // instance exists then.
    std::call_once(loadOnce,
                   [] { QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability); });
    QNetworkInformation *monitor = QNetworkInformation::instance();
    if (monitor && monitor->supports(QNetworkInformation::Feature::Reachability)) {
        switch (monitor->reachability()) {
        case QNetworkInformation::Reachability::Online:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Local:
            return true;
        case QNetworkInformation::Reachability::Disconnected:
            return false;
        // Unknown falls through to the interfaces, as does a monitor that lacks the reachability
        // feature or was never loaded.
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
    }
    return interfacesReachable();
}

void NetworkReachabilityManager::simulateReachable(std::optional<bool> reachable)
{
    // true is stored as 1, false as 0, and nothing as -1, the marker for the real answer.
    simulated.store(reachable ? int(*reachable) : -1);
}

} // namespace kelvo
