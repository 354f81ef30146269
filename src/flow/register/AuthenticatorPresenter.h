// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/register/AuthenticatorContracts.h"

#include <functional>
#include <memory>

namespace kelvo {

class AuthenticatorPresenter final : public flow::RoutedPresenter<AuthenticatorVTP>,
                                     public AuthenticatorITP,
                                     public std::enable_shared_from_this<AuthenticatorPresenter> {
public:
    AuthenticatorPresenter() = default;

    void registerUser(const QString &nationalCode, const QString &serialCode) override;

    void gotoNextStep() override;
    void failed(const Error &error) override;
    void errorConnectionWithIdentifyOrganization(const Error &error) override;

    // How long the screen waits before it reports a failure or a missing network.
    static constexpr int failureDelayMs = 2000;
    // In development builds, "offline" in this environment variable makes the registration find
    // no network.
    static constexpr const char *networkVariable = "KELVO_NETWORK";

private:
    // Runs `reaction` with the screen after the 2.0 s wait, if this presenter still exists then
    // (the screen lets it go as it starts to leave) and its screen is still there and not leaving.
    void afterWait(std::function<void(AuthenticatorPTV &)> reaction);
};

} // namespace kelvo
