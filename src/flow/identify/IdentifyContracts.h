// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace kelvo {

class Error;
class IdentifyITP;
class IdentifyPTI;

// The identify module, the last of the flow: the screen (IdentifyVC), its presenter and
// interactor, owned downwards and weak upwards. Its router only makes the module (nothing comes
// after it), so the presenter has none.

// Presenter to view.
class IdentifyPTV {
public:
    virtual ~IdentifyPTV() = default;
    // The error dialog; its button ends the run with authenticatorDidFail(error).
    virtual void show(const Error &error) = 0;
    // The network alert; its retry identifies again.
    virtual void showNetworkConnectionError() = 0;
    virtual void stopLoading() = 0;
    virtual void startLoading() = 0;
    // The success dialog; its button ends the run with authenticatorDidSucceed().
    virtual void showSuccess() = 0;
};

// View to presenter.
class IdentifyVTP {
public:
    virtual ~IdentifyVTP() = default;
    // nullptr once the screen has gone.
    virtual IdentifyPTV *view() const = 0;
    virtual void setView(IdentifyPTV *view) = 0;
    virtual std::shared_ptr<IdentifyPTI> interactor() const = 0;
    virtual void setInteractor(std::shared_ptr<IdentifyPTI> interactor) = 0;

    virtual void identify() = 0;
};

// Presenter to interactor.
class IdentifyPTI {
public:
    virtual ~IdentifyPTI() = default;
    virtual std::weak_ptr<IdentifyITP> presenter() const = 0;
    virtual void setPresenter(std::weak_ptr<IdentifyITP> presenter) = 0;

    virtual void identify() = 0;
};

// Interactor to presenter.
class IdentifyITP {
public:
    virtual ~IdentifyITP() = default;
    virtual void success() = 0;
    virtual void failed(const Error &error) = 0;
};

} // namespace kelvo
