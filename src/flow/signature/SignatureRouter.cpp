// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/SignatureRouter.h"

#include "flow/recorderguide/RecorderGuideRouter.h"
#include "flow/recorderguide/RecorderGuideVC.h"
#include "flow/signature/SignatureInteractor.h"
#include "flow/signature/SignaturePresenter.h"
#include "flow/signature/SignatureVC.h"

namespace kelvo {

SignatureRouter::SignatureRouter(SignatureVC *presentingViewController)
    : presentingViewController(presentingViewController)
{
}

SignatureVC *SignatureRouter::createModule()
{
    auto *view = new SignatureVC;
    view->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    auto presenter = std::make_shared<SignaturePresenter>();
    auto interactor = std::make_shared<SignatureInteractor>(presenter);
    auto router = std::make_shared<SignatureRouter>(view);
    view->viewToPresnter = presenter;
    presenter->setView(view);
    presenter->setRouter(router);
    presenter->setInteractor(interactor);
    return view;
}

void SignatureRouter::next()
{
    if (presentingViewController)
        presentingViewController->present(RecorderGuideRouter::createModule(), true);
}

} // namespace kelvo
