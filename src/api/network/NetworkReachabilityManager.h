// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

namespace kelvo {

// Whether the network is reachable. Uses the platform's monitor (QNetworkInformation) where
// one loads and knows the answer; otherwise the machine's network interfaces decide, and any
// interface that is up and running counts, loopback included, so a server on this machine is
// reachable.
class NetworkReachabilityManager {
public:
    // A monitor, or nothing when none can be created.
    static std::unique_ptr<NetworkReachabilityManager> make();

    bool isReachable() const;

    // The answer of the machine's network interfaces alone: any interface up and running,
    // loopback included. What isReachable() gives where no platform monitor answers.
    static bool interfacesReachable();

    // For tests: force every monitor to report this answer (nothing: back to the real one).
    static void simulateReachable(std::optional<bool> reachable);

private:
    NetworkReachabilityManager() = default;
};

} // namespace kelvo
