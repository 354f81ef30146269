// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/recorderguide/RecorderGuideContracts.h"

#include <QPointer>

namespace kelvo {

class RecorderGuideVC;

class RecorderGuideRouter : public RecorderGuidePTR {
public:
    explicit RecorderGuideRouter(RecorderGuideVC *presentingViewController);

    // The guide screen, full screen; it has no presenter, interactor or router of its own.
    static RecorderGuideVC *createModule();

    void next() override;

    // Weak: the presentation stack owns the screen.
    QPointer<RecorderGuideVC> presentingViewController;
};

} // namespace kelvo
