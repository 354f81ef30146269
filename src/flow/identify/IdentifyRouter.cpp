// SPDX-License-Identifier: Apache-2.0
#include "flow/identify/IdentifyRouter.h"

#include "flow/identify/IdentifyInteractor.h"
#include "flow/identify/IdentifyPresenter.h"
#include "flow/identify/IdentifyVC.h"

namespace kelvo {

IdentifyRouter::IdentifyRouter(IdentifyVC *presentingViewController)
    : presentingViewController(presentingViewController)
{
}

IdentifyVC *IdentifyRouter::createModule()
{
    auto *view = new IdentifyVC;
    view->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    auto presenter = std::make_shared<IdentifyPresenter>();
    auto interactor = std::make_shared<IdentifyInteractor>(presenter);
    auto router = std::make_shared<IdentifyRouter>(view);
    view->viewToPresnter = presenter;
    presenter->setView(view);
    presenter->setRouter(router);
    presenter->setInteractor(interactor);
    return view;
}

} // namespace kelvo
