// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorRouter.h"

#include "api/AppConfig.h"
#include "api/RunState.h"
#include "core/Log.h"
#include "flow/Module.h"
#include "flow/RunSteps.h"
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

PresentRefusal presentRun(ViewController *screen, QWidget *host)
{
    QWidget *window = host ? host->window() : nullptr;
    if (!screen || !window) {
        consoleLine(QStringLiteral("kelvo::present needs a screen and a host window"));
        delete screen;
        return PresentRefusal::noScreen;
    }
    if (RunState::isShowing()) {
        consoleLine(QStringLiteral("kelvo::present: another verification is still showing; one run at a time"));
        delete screen;
        return PresentRefusal::alreadyRunning;
    }
    // One presentation window per host window, kept for later runs.
    Window *attached = window->findChild<Window *>(QString(), Qt::FindDirectChildrenOnly);
    if (!attached)
        attached = Window::attach(window);
    ViewController *root = attached->rootViewController();
    if (!root || root->presentedViewController()) {
        consoleLine(QStringLiteral("kelvo::present: the SDK's screens are already showing over this window"));
        delete screen;
        return PresentRefusal::alreadyRunning;
    }
    if (auto *first = qobject_cast<AuthenticatorVC *>(screen)) {
        // A new run starts without an earlier one's tokens (a run that ended has forgotten them
        // already), and without anything of another server.
        AuthenticatorListener::sharedInstance().delegate = first->delegate;
        RunState::begin(first->serverPath);
        AppConfig::sharedInstance().setServerPath(first->serverPath);
        RunState::showing(first);
    }
    const bool runStarts = qobject_cast<AuthenticatorVC *>(screen) != nullptr;
    root->present(screen, true);
    if (runStarts)
        flow::recordRunEvents(attached);
    return PresentRefusal::none;
}

void discard(ViewController *screen)
{
    delete screen;
}

bool present(ViewController *screen, QWidget *host)
{
    return presentRun(screen, host) == PresentRefusal::none;
}

} // namespace kelvo
