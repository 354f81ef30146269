// SPDX-License-Identifier: Apache-2.0
#include "flow/liveness/LivenessRouter.h"

#include "flow/identify/IdentifyRouter.h"
#include "flow/identify/IdentifyVC.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/liveness/LivenessPresenter.h"
#include "flow/liveness/LivenessVC.h"

namespace kelvo {

LivenessRouter::LivenessRouter(LivenessVC *presentingViewController)
    : presentingViewController(presentingViewController)
{
}

LivenessVC *LivenessRouter::createModule()
{
    auto *view = new LivenessVC;
    view->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    auto presenter = std::make_shared<LivenessPresenter>();
    auto interactor = std::make_shared<LivenessInteractor>(presenter);
    auto router = std::make_shared<LivenessRouter>(view);
    view->viewToPresnter = presenter;
    presenter->setView(view);
    presenter->setRouter(router);
    presenter->setInteractor(interactor);
    return view;
}

void LivenessRouter::next()
{
    if (presentingViewController)
        presentingViewController->present(IdentifyRouter::createModule(), true);
}

} // namespace kelvo
