// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/SignatureRouter.h"

#include "flow/recorderguide/RecorderGuideRouter.h"
#include "flow/recorderguide/RecorderGuideVC.h"
#include "flow/Module.h"
#include "flow/signature/SignatureInteractor.h"
#include "flow/signature/SignaturePresenter.h"
#include "flow/signature/SignatureVC.h"

namespace kelvo {

SignatureVC *SignatureRouter::createModule()
{
    // The caller gets the screen; the presenter, interactor and router are built and joined by
    // flow::assemble.
    return flow::assemble<SignatureVC, SignaturePresenter, SignatureInteractor, SignatureRouter>();
}

void SignatureRouter::next()
{
    // If nothing is presenting this screen yet, next() does nothing; otherwise the recorder guide
    // module is presented, animated.
    if (presentingViewController)
        presentingViewController->present(RecorderGuideRouter::createModule(), true);
}

} // namespace kelvo
