// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace kelvo {

class Error;
class LivenessITP;
class LivenessPTI;
class LivenessPTR;

// The liveness module: the screen (LivenessVC), its presenter, interactor and router, owned
// downwards and weak upwards like every module of the flow.

// Presenter to view.
class LivenessPTV {
public:
    virtual ~LivenessPTV() = default;
    // The error dialog; its button closes the screen and gives the recorder back.
    virtual void show(const Error &error) = 0;
    // The network alert; its retry checks again.
    virtual void showNetworkConnectionError() = 0;
    virtual void stopLoading() = 0;
    virtual void startLoading() = 0;
    // The success dialog; its button goes on to identification.
    virtual void showSuccess() = 0;
    // Ends the run: every SDK screen closes and the host hears of a failure.
    virtual void backToApp(const Error &error) = 0;
};

// View to presenter.
class LivenessVTP {
public:
    virtual ~LivenessVTP() = default;
    // nullptr once the screen has gone.
    virtual LivenessPTV *view() const = 0;
    virtual void setView(LivenessPTV *view) = 0;
    virtual std::shared_ptr<LivenessPTI> interactor() const = 0;
    virtual void setInteractor(std::shared_ptr<LivenessPTI> interactor) = 0;
    virtual std::shared_ptr<LivenessPTR> router() const = 0;
    virtual void setRouter(std::shared_ptr<LivenessPTR> router) = 0;

    // Asks for the server's verdict on the clip it holds.
    virtual void check() = 0;
    // Goes on to identification.
    virtual void identify() = 0;
};

// Presenter to interactor.
class LivenessPTI {
public:
    virtual ~LivenessPTI() = default;
    virtual std::weak_ptr<LivenessITP> presenter() const = 0;
    virtual void setPresenter(std::weak_ptr<LivenessITP> presenter) = 0;

    virtual void check() = 0;
};

// Interactor to presenter.
class LivenessITP {
public:
    virtual ~LivenessITP() = default;
    // The clip passed.
    virtual void checkIdentify() = 0;
    // The clip did not pass (or the check failed); the user may record again.
    virtual void failed(const Error &error) = 0;
    // Too many failures: the run ends.
    virtual void backToApp(const Error &error) = 0;
};

// Presenter to router. Building the module is the router's static createModule().
class LivenessPTR {
public:
    virtual ~LivenessPTR() = default;
    // Presents the identify module from the liveness screen.
    virtual void next() = 0;
};

} // namespace kelvo
