// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/AuthenticatorDelegate.h>
#include <kelvo/Error.h>
#include <kelvo/Event.h>
#include <kelvo/Step.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// The process-wide holder of the host's delegate. It holds the delegate weakly: once the host
// releases it, calls meant for it are skipped without a word. Main thread only.
class AuthenticatorListener {
public:
    static AuthenticatorListener &sharedInstance();

    std::weak_ptr<AuthenticatorDelegate> delegate;

    // Calls `call` with the delegate if there still is one; returns whether it did. The run's
    // outcome that `call` reports is recorded first, as the run's last event (RunEvents::finish).
    bool withDelegate(const std::function<void(AuthenticatorDelegate &)> &call) const;

    // The steps a run takes that are no screen of their own (the recording's sending).
    void enter(Step step) const;

    // The camera failure (Error::Code::CameraUnavailable) the person was shown in this run, until
    // a camera gave a recording or a photo after it: a run the person leaves meanwhile ended
    // because no camera could be used, and the host hears that failure instead of a cancel.
    // Forgotten with each run.
    std::optional<Error> cameraFailure;
    // Remembers `error` when it is a camera failure.
    void shown(const Error &error)
    {
        if (error.code() == Error::Code::CameraUnavailable)
            cameraFailure = error;
    }

    AuthenticatorListener(const AuthenticatorListener &) = delete;
    AuthenticatorListener &operator=(const AuthenticatorListener &) = delete;

private:
    AuthenticatorListener() = default;
};

class ViewController;

// Removes every SDK screen at once: the root screen of the window that `screen`'s view is in
// dismisses everything it presents, not animated; the run's tokens, configuration and server
// address are then forgotten (RunState::end), and `completion` runs after that. When the
// screen is in no window, or the window has no root screen, nothing is dismissed and
// `completion` does not run.
void dismissWholeStack(ViewController *screen, std::function<void()> completion = {});

} // namespace kelvo
