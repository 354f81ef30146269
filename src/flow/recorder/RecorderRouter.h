// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/recorder/RecorderContracts.h"

namespace kelvo {

class RecorderVC;

class RecorderRouter final : public flow::Router<RecorderPTR, RecorderVC> {
public:
    using Router::Router;

    // The recorder screen, wired to its presenter, interactor and router, full screen.
    static RecorderVC *createModule();

    void next(std::function<void()> callback) override;
};

} // namespace kelvo
