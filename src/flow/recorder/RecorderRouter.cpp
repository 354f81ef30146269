// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderRouter.h"

#include "flow/liveness/LivenessRouter.h"
#include "flow/liveness/LivenessVC.h"
#include "flow/recorder/RecorderInteractor.h"
#include "flow/recorder/RecorderPresenter.h"
#include "flow/recorder/RecorderVC.h"

namespace kelvo {

RecorderRouter::RecorderRouter(RecorderVC *presentingViewController)
    : presentingViewController(presentingViewController)
{
}

RecorderVC *RecorderRouter::createModule()
{
    auto *view = new RecorderVC;
    view->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    auto presenter = std::make_shared<RecorderPresenter>();
    auto interactor = std::make_shared<RecorderInteractor>(presenter);
    auto router = std::make_shared<RecorderRouter>(view);
    view->viewToPresnter = presenter;
    presenter->setView(view);
    presenter->setRouter(router);
    presenter->setInteractor(interactor);
    return view;
}

void RecorderRouter::next(std::function<void()> callback)
{
    if (!presentingViewController)
        return;
    LivenessVC *liveness = LivenessRouter::createModule();
    liveness->failerCallback = std::move(callback);
    presentingViewController->present(liveness, true);
}

} // namespace kelvo
