// SPDX-License-Identifier: Apache-2.0
#include "ui/base/AuthenticatorListener.h"

#include "api/RunState.h"
#include "ui/presentation/ViewController.h"

namespace kelvo {

AuthenticatorListener &AuthenticatorListener::sharedInstance()
{
    static AuthenticatorListener listener;
    static const bool resets = RunState::resetsWithEachRun([] { listener.cameraFailure.reset(); });
    Q_UNUSED(resets)
    return listener;
}

bool AuthenticatorListener::withDelegate(const std::function<void(AuthenticatorDelegate &)> &call) const
{
    const std::shared_ptr<AuthenticatorDelegate> alive = delegate.lock();
    if (!alive)
        return false;
    call(*alive);
    return true;
}

void dismissWholeStack(ViewController *screen, std::function<void()> completion)
{
    Window *window = screen ? screen->window() : nullptr;
    ViewController *root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    // The run ends with its screens, before the host hears of it (the host may start the next).
    root->dismiss(false, [completion = std::move(completion)] {
        RunState::end();
        if (completion)
            completion();
    });
}

} // namespace kelvo
