// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorRouter.h"

#include "flow/Module.h"
#include "flow/register/AuthenticatorInteractor.h"
#include "flow/register/AuthenticatorPresenter.h"
#include "flow/register/AuthenticatorVC.h"
#include "flow/signature/SignatureRouter.h"
#include "flow/signature/SignatureVC.h"

namespace kelvo {

ViewController *AuthenticatorRouter::createModule(const QString &url, const UserInfo &userInfo,
                                                  const std::shared_ptr<AuthenticatorDelegate> &delegate)
{
    auto *view = flow::assemble<AuthenticatorVC, AuthenticatorPresenter, AuthenticatorInteractor, AuthenticatorRouter>(
        ModalPresentationStyle::overCurrentContext);
    // The delegate and the address are the run's once its screen is shown (present()): a
    // screen made while another run is showing changes nothing of that run.
    view->serverPath = url;
    view->delegate = delegate;
    view->setModalTransitionStyle(ModalTransitionStyle::coverVertical);
    view->userInfo = userInfo;
    return view;
}

AuthenticatorRouter::AuthenticatorRouter(ViewController *presentingViewController)
    : m_presentingViewController(presentingViewController)
{
}

AuthenticatorRouter::~AuthenticatorRouter() = default;

ViewController *AuthenticatorRouter::presentingViewController() const
{
    return static_cast<ViewController *>(m_presentingViewController.data());
}

void AuthenticatorRouter::next()
{
    if (ViewController *screen = presentingViewController())
        screen->present(SignatureRouter::createModule(), true);
}

} // namespace kelvo
