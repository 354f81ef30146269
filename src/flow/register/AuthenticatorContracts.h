// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/AuthenticatorRouter.h>

#include <QString>

#include <memory>

namespace kelvo {

class Error;
class AuthenticatorPTI;
class AuthenticatorITP;

// The registration module: the screen (AuthenticatorVC), its presenter, interactor and router.
// The screen owns the presenter, the presenter its interactor and router; every reference back
// up (presenter to screen, interactor to presenter, router to screen) is weak, so a result that
// arrives after the screen has gone finds nothing and does nothing. AuthenticatorPTR lives with
// the router in <kelvo/AuthenticatorRouter.h>.

// Presenter to view.
class AuthenticatorPTV {
public:
    virtual ~AuthenticatorPTV() = default;
    // The error alert; its return action ends the run with authenticatorDidFail(error).
    virtual void show(const Error &error) = 0;
    // The out-of-service screen.
    virtual void showOutOfService(const Error &error) = 0;
    // The network alert; its retry action closes the SDK, then the host hears of a failure
    // (Error::Code::NoNetwork, with the alert's text).
    virtual void showNetworkConnectionError() = 0;
    virtual void stopLoading() = 0;
    virtual void startLoading() = 0;
};

// View to presenter.
class AuthenticatorVTP {
public:
    virtual ~AuthenticatorVTP() = default;
    // nullptr once the screen has gone.
    virtual AuthenticatorPTV *view() const = 0;
    virtual void setView(AuthenticatorPTV *view) = 0;
    virtual std::shared_ptr<AuthenticatorPTI> interactor() const = 0;
    virtual void setInteractor(std::shared_ptr<AuthenticatorPTI> interactor) = 0;
    virtual std::shared_ptr<AuthenticatorPTR> router() const = 0;
    virtual void setRouter(std::shared_ptr<AuthenticatorPTR> router) = 0;

    // Normalises and checks the identity data, then registers it.
    virtual void registerUser(const QString &nationalCode, const QString &serialCode) = 0;
};

// Presenter to interactor.
class AuthenticatorPTI {
public:
    virtual ~AuthenticatorPTI() = default;
    virtual std::weak_ptr<AuthenticatorITP> presenter() const = 0;
    virtual void setPresenter(std::weak_ptr<AuthenticatorITP> presenter) = 0;

    virtual void registerUser(const QString &nationalCode, const QString &serialNumber) = 0;
};

// Interactor to presenter.
class AuthenticatorITP {
public:
    virtual ~AuthenticatorITP() = default;
    virtual void gotoNextStep() = 0;
    virtual void failed(const Error &error) = 0;
    // The server says the identity authority cannot be reached (status 503).
    virtual void errorConnectionWithIdentifyOrganization(const Error &error) = 0;
};

} // namespace kelvo
