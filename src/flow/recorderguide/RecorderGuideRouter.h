// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/recorderguide/RecorderGuideContracts.h"

namespace kelvo {

class RecorderGuideVC;

class RecorderGuideRouter : public flow::Router<RecorderGuidePTR, RecorderGuideVC> {
public:
    using Router::Router;

    // The guide screen, full screen; it has no presenter, interactor or router of its own.
    static RecorderGuideVC *createModule();

    void next() override;
};

} // namespace kelvo
