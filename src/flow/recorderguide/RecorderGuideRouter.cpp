// SPDX-License-Identifier: Apache-2.0
#include "flow/recorderguide/RecorderGuideRouter.h"

#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "flow/recorderguide/RecorderGuideVC.h"

namespace kelvo {

RecorderGuideVC *RecorderGuideRouter::createModule()
{
    // The guide has no presenter or interactor, so its module is only the screen, shown full
    // screen.
    auto *view = new RecorderGuideVC;
    view->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    return view;
}

void RecorderGuideRouter::next()
{
    // Each call builds and presents a new recorder module, with a fresh interactor and camera.
    if (presentingViewController)
        presentingViewController->present(RecorderRouter::createModule(), true);
}

} // namespace kelvo
