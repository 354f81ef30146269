// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/liveness/LivenessContracts.h"

namespace kelvo {

class LivenessVC;

class LivenessRouter final : public flow::Router<LivenessPTR, LivenessVC> {
public:
    using Router::Router;

    // The liveness screen, wired to its presenter, interactor and router, full screen.
    static LivenessVC *createModule();

    void next() override;
};

} // namespace kelvo
