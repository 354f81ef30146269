// SPDX-License-Identifier: Apache-2.0
#include "flow/identify/IdentifyRouter.h"

#include "flow/Module.h"
#include "flow/identify/IdentifyInteractor.h"
#include "flow/identify/IdentifyPresenter.h"
#include "flow/identify/IdentifyVC.h"

namespace kelvo {

IdentifyVC *IdentifyRouter::createModule()
{
    // No router type is given, so the presenter gets none, and the default full-screen style
    // applies; the caller owns the screen until it is presented.
    return flow::assemble<IdentifyVC, IdentifyPresenter, IdentifyInteractor>();
}

} // namespace kelvo
