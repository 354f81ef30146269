#include "api/network/Connectivity.h"

#include "api/network/NetworkReachabilityManager.h"

namespace kelvo {

bool Connectivity::isConnectedToInternet()
{
    const auto monitor = NetworkReachabilityManager::make();
    return monitor && monitor->isReachable();
}

} // namespace kelvo
