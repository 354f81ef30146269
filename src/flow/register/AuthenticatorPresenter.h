// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/register/AuthenticatorContracts.h"

namespace kelvo {

class AuthenticatorPresenter final : public flow::RoutedPresenter<AuthenticatorVTP>, public AuthenticatorITP {
public:
    AuthenticatorPresenter() = default;

    void registerUser(const QString &nationalCode, const QString &serialCode) override;

    void gotoNextStep() override;
    void failed(const Error &error) override;
    void errorConnectionWithIdentifyOrganization(const Error &error) override;

    // How long the screen waits before it reports a failure or a missing network.
    static constexpr int failureDelayMs = 2000;
};

} // namespace kelvo
