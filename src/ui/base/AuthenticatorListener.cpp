// SPDX-License-Identifier: Apache-2.0
#include "ui/base/AuthenticatorListener.h"

#include "api/RunEvents.h"
#include "api/RunState.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

namespace kelvo {

AuthenticatorListener &AuthenticatorListener::sharedInstance()
{
    static AuthenticatorListener listener;
    static const bool resets = RunState::resetsWithEachRun([] { listener.cameraFailure.reset(); });
    Q_UNUSED(resets)
    return listener;
}

namespace {

// The host's delegate as an outcome reaches it: the outcome is the run's last event, recorded
// before the host hears of it.
class OutcomeRecorder final : public AuthenticatorDelegate {
public:
    explicit OutcomeRecorder(AuthenticatorDelegate &host) : m_host(host) {}

    void authenticatorDidSucceed() override
    {
        RunEvents::finish(Event::Kind::Succeeded);
        m_host.authenticatorDidSucceed();
    }
    void authenticatorDidFail(const Error &error) override
    {
        RunEvents::finish(Event::Kind::Failed, error.code());
        m_host.authenticatorDidFail(error);
    }
    void authenticatorDidCancel() override
    {
        RunEvents::finish(Event::Kind::Cancelled);
        m_host.authenticatorDidCancel();
    }
    void authenticatorDidRecord(const Event &event) override { m_host.authenticatorDidRecord(event); }

private:
    AuthenticatorDelegate &m_host;
};

} // namespace

bool AuthenticatorListener::withDelegate(const std::function<void(AuthenticatorDelegate &)> &call) const
{
    const std::shared_ptr<AuthenticatorDelegate> alive = delegate.lock();
    if (!alive)
        return false;
    OutcomeRecorder recorder(*alive);
    call(recorder);
    return true;
}

void AuthenticatorListener::enter(Step step) const
{
    RunEvents::enter(step);
}

void dismissWholeStack(ViewController *screen, std::function<void()> completion)
{
    ScreenStack *window = screen ? screen->window() : nullptr;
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
