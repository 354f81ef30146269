// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Error.h>
#include <kelvo/Event.h>

namespace kelvo {

/// What the host application learns about a verification run. The SDK calls one of these, on the
/// main thread, when a run ends and its screens are gone.
//
/// The host keeps its delegate in a std::shared_ptr and hands that to the SDK, which holds it
/// only weakly: the delegate must live as long as the run does. A delegate the host has released
/// is skipped silently.
class AuthenticatorDelegate {
public:
    virtual ~AuthenticatorDelegate() = default;

    /// The person was identified; the SDK's screens are gone.
    virtual void authenticatorDidSucceed() = 0;
    /// The run ended in failure (error.localizedDescription() says why); the screens are gone.
    virtual void authenticatorDidFail(const Error &error) = 0;
    /// The person left before the end.
    virtual void authenticatorDidCancel() = 0;

    /// Something happened in the run: a step reached, an alert shown, a verdict (kelvo::Event
    /// lists them). Called on the main thread, in order, while the run goes on; the run's last
    /// event (its outcome) comes just before the outcome's own call. Nothing personal is in it.
    /// Does nothing unless the host overrides it.
    virtual void authenticatorDidRecord(const Event &event) { Q_UNUSED(event) }
};

} // namespace kelvo
