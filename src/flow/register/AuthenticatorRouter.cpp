// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorRouter.h"

#include "api/AppConfig.h"
#include "api/RunState.h"
#include "core/Log.h"
#include "flow/Module.h"
#include "flow/register/AuthenticatorInteractor.h"
#include "flow/register/AuthenticatorPresenter.h"
#include "flow/register/AuthenticatorVC.h"
#include "flow/signature/SignatureRouter.h"
#include "flow/signature/SignatureVC.h"
#include "ui/base/AuthenticatorListener.h"

namespace kelvo {

ViewController *AuthenticatorRouter::createModule(const QString &url, const UserInfo &userInfo,
                                                  const std::shared_ptr<AuthenticatorDelegate> &delegate)
{
    AuthenticatorListener::sharedInstance().delegate = delegate;
    // A new run starts without an earlier one's tokens (a run that ended has forgotten them already),
    // and without anything of another server.
    RunState::begin(url);
    AppConfig::sharedInstance().setServerPath(url);
    auto *view = flow::assemble<AuthenticatorVC, AuthenticatorPresenter, AuthenticatorInteractor, AuthenticatorRouter>(
        ModalPresentationStyle::overCurrentContext);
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

bool present(ViewController *screen, QWidget *host)
{
    QWidget *window = host ? host->window() : nullptr;
    if (!screen || !window) {
        consoleLine(QStringLiteral("kelvo::present needs a screen and a host window"));
        delete screen;
        return false;
    }
    // One presentation window per host window, kept for later runs.
    Window *attached = window->findChild<Window *>(QString(), Qt::FindDirectChildrenOnly);
    if (!attached)
        attached = Window::attach(window);
    ViewController *root = attached->rootViewController();
    if (!root || root->presentedViewController()) {
        consoleLine(QStringLiteral("kelvo::present: the SDK's screens are already showing over this window"));
        delete screen;
        return false;
    }
    root->present(screen, true);
    return true;
}

} // namespace kelvo
