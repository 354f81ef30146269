// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <memory>

namespace kelvo {

class Error;
class SignatureITP;
class SignaturePTI;
class SignaturePTR;

// The signature module: the screen (SignatureVC), its presenter, interactor and router, joined
// as in the registration module: owned downwards, weak upwards.

// Presenter to view.
class SignaturePTV {
public:
    virtual ~SignaturePTV() = default;
    // The info alert; its OK only closes it.
    virtual void show(const Error &error) = 0;
    virtual void stopLoading() = 0;
    virtual void startLoading() = 0;
    // The camera, or the info alert when there is none.
    virtual void openCam() = 0;
    // The network alert; the user stays on the screen.
    virtual void showNetworkConnectionError() = 0;
};

// View to presenter.
class SignatureVTP {
public:
    virtual ~SignatureVTP() = default;
    virtual SignaturePTV *view() const = 0;
    virtual void setView(SignaturePTV *view) = 0;
    virtual std::shared_ptr<SignaturePTI> interactor() const = 0;
    virtual void setInteractor(std::shared_ptr<SignaturePTI> interactor) = 0;
    virtual std::shared_ptr<SignaturePTR> router() const = 0;
    virtual void setRouter(std::shared_ptr<SignaturePTR> router) = 0;

    // The continue button.
    virtual void confirm() = 0;
    // The photo's bytes, ready to upload.
    virtual void send(const QByteArray &data) = 0;
};

// Presenter to interactor.
class SignaturePTI {
public:
    virtual ~SignaturePTI() = default;
    virtual std::weak_ptr<SignatureITP> presenter() const = 0;
    virtual void setPresenter(std::weak_ptr<SignatureITP> presenter) = 0;

    virtual void signature(const QByteArray &data) = 0;
};

// Interactor to presenter.
class SignatureITP {
public:
    virtual ~SignatureITP() = default;
    virtual void gotoNextStep() = 0;
    virtual void failed(const Error &error) = 0;
};

// Presenter to router. Building the module is the router's static createModule().
class SignaturePTR {
public:
    virtual ~SignaturePTR() = default;
    // Presents the recorder guide from the signature screen.
    virtual void next() = 0;
};

} // namespace kelvo
