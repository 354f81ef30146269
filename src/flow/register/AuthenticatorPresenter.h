// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/register/AuthenticatorContracts.h"

#include <QObject>
#include <QPointer>

namespace kelvo {

class AuthenticatorPresenter final : public AuthenticatorVTP,
                                     public AuthenticatorITP,
                                     public std::enable_shared_from_this<AuthenticatorPresenter> {
public:
    AuthenticatorPresenter() = default;

    AuthenticatorPTV *view() const override;
    void setView(AuthenticatorPTV *view) override;
    std::shared_ptr<AuthenticatorPTI> interactor() const override { return m_interactor; }
    void setInteractor(std::shared_ptr<AuthenticatorPTI> interactor) override { m_interactor = std::move(interactor); }
    std::shared_ptr<AuthenticatorPTR> router() const override { return m_router; }
    void setRouter(std::shared_ptr<AuthenticatorPTR> router) override { m_router = std::move(router); }

    void registerUser(const QString &nationalCode, const QString &serialCode) override;

    void gotoNextStep() override;
    void failed(const Error &error) override;
    void errorConnectionWithIdentifyOrganization(const Error &error) override;

    // How long the screen waits before it reports a failure or a missing network.
    static constexpr int failureDelayMs = 2000;

private:
    // The view is a screen (a QObject): held weakly through its object.
    AuthenticatorPTV *m_view = nullptr;
    QPointer<QObject> m_viewObject;
    std::shared_ptr<AuthenticatorPTI> m_interactor;
    std::shared_ptr<AuthenticatorPTR> m_router;
};

} // namespace kelvo
