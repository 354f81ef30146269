// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QUrl>

#include <functional>
#include <memory>

namespace kelvo {

class Error;
class RecorderITP;
class RecorderPTI;
class RecorderPTR;

// The recorder module: the screen (RecorderVC), its presenter, interactor and router, owned
// downwards and weak upwards like every module of the flow.

// Presenter to view.
class RecorderPTV {
public:
    virtual ~RecorderPTV() = default;
    // The error alert; its OK starts the camera preview again.
    virtual void show(const Error &error) = 0;
    virtual void stopLoading() = 0;
    virtual void startLoading() = 0;
    // Presents the liveness module; its failure gives the start button back.
    virtual void checkLivness() = 0;
    // The network alert; its retry sends the same clip again.
    virtual void showNetworkConnectionError() = 0;
};

// View to presenter.
class RecorderVTP {
public:
    virtual ~RecorderVTP() = default;
    // nullptr once the screen has gone.
    virtual RecorderPTV *view() const = 0;
    virtual void setView(RecorderPTV *view) = 0;
    virtual std::shared_ptr<RecorderPTI> interactor() const = 0;
    virtual void setInteractor(std::shared_ptr<RecorderPTI> interactor) = 0;
    virtual std::shared_ptr<RecorderPTR> router() const = 0;
    virtual void setRouter(std::shared_ptr<RecorderPTR> router) = 0;

    // Sends the recorded clip at `path` (a local file URL), when there is a connection.
    virtual void send(const QUrl &path) = 0;
    // Goes on to the liveness module; `callback` runs when it gives the user another try.
    virtual void next(std::function<void()> callback) = 0;
};

// Presenter to interactor.
class RecorderPTI {
public:
    virtual ~RecorderPTI() = default;
    virtual std::weak_ptr<RecorderITP> presenter() const = 0;
    virtual void setPresenter(std::weak_ptr<RecorderITP> presenter) = 0;

    // Fetches the transfer link and hands the clip and the link to the recording manager.
    virtual void send(const QUrl &fileUrl) = 0;
};

// Interactor to presenter.
class RecorderITP {
public:
    virtual ~RecorderITP() = default;
    // The clip has reached the server.
    virtual void checkLiveness() = 0;
    virtual void failed(const Error &error) = 0;
};

// Presenter to router. Building the module is the router's static createModule().
class RecorderPTR {
public:
    virtual ~RecorderPTR() = default;
    // Presents the liveness module from the recorder screen, with `callback` as its failure
    // callback.
    virtual void next(std::function<void()> callback) = 0;
};

} // namespace kelvo
