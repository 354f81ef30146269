// SPDX-License-Identifier: Apache-2.0
#include "api/network/Connectivity.h"

#include "api/network/NetworkReachabilityManager.h"

namespace kelvo {

bool Connectivity::isConnectedToInternet()
{
    const auto monitor = NetworkReachabilityManager::make();
    // A null monitor counts as not connected.
    return monitor && monitor->isReachable();
}

} // namespace kelvo
