// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/liveness/LivenessContracts.h"

#include <QPointer>

namespace kelvo {

class LivenessVC;

class LivenessRouter final : public LivenessPTR {
public:
    explicit LivenessRouter(LivenessVC *presentingViewController);

    // The liveness screen, wired to its presenter, interactor and router, full screen.
    static LivenessVC *createModule();

    void next() override;

    // Weak: the presentation stack owns the screen.
    QPointer<LivenessVC> presentingViewController;
};

} // namespace kelvo
