// SPDX-License-Identifier: Apache-2.0
#include "flow/liveness/LivenessRouter.h"

#include "flow/identify/IdentifyRouter.h"
#include "flow/identify/IdentifyVC.h"
#include "flow/Module.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/liveness/LivenessPresenter.h"
#include "flow/liveness/LivenessVC.h"

namespace kelvo {

LivenessVC *LivenessRouter::createModule()
{
    // The wiring is left to flow::assemble, with this router as the module's router.
    return flow::assemble<LivenessVC, LivenessPresenter, LivenessInteractor, LivenessRouter>();
}

void LivenessRouter::next()
{
    // Without a presenting controller next() does nothing, and the identify module is not built.
    if (presentingViewController)
        presentingViewController->present(IdentifyRouter::createModule(), true);
}

} // namespace kelvo
