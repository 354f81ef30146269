// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/register/AuthenticatorContracts.h"

#include <memory>

namespace kelvo {

class UserService;

class AuthenticatorInteractor final : public flow::Interactor<AuthenticatorPTI>,
                                      public std::enable_shared_from_this<AuthenticatorInteractor> {
public:
    explicit AuthenticatorInteractor(std::weak_ptr<AuthenticatorITP> presenter);
    ~AuthenticatorInteractor() override;

    // Sends the registration. Its result stores the tokens and the server's configuration and
    // moves on, or reports a failure; a result that arrives after the interactor has gone (the
    // run has ended) is dropped.
    void registerUser(const QString &nationalCode, const QString &serialNumber) override;

    // Built on first use with the registration time-outs of the stored configuration (none
    // before the first registration of the process).
    UserService &service();

private:
    std::unique_ptr<UserService> m_service;
};

} // namespace kelvo
