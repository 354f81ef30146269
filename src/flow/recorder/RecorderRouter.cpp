// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderRouter.h"

#include "flow/liveness/LivenessRouter.h"
#include "flow/liveness/LivenessVC.h"
#include "flow/Module.h"
#include "flow/recorder/RecorderInteractor.h"
#include "flow/recorder/RecorderPresenter.h"
#include "flow/recorder/RecorderVC.h"

namespace kelvo {

RecorderVC *RecorderRouter::createModule()
{
    // Builds the screen together with its presenter, interactor and router and wires them to each
    // other.
    return flow::assemble<RecorderVC, RecorderPresenter, RecorderInteractor, RecorderRouter>();
}

void RecorderRouter::next(std::function<void()> callback)
{
    // Without a presenting screen nothing is shown, and the callback is dropped unrun.
    if (!presentingViewController)
        return;
    LivenessVC *liveness = LivenessRouter::createModule();
    // The liveness screen keeps the callback as its failure callback; the recorder passes one that
    // gives its start button back.
    liveness->failerCallback = std::move(callback);
    presentingViewController->present(liveness, true);
}

} // namespace kelvo
