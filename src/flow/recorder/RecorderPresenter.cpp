// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderPresenter.h"

#include "api/network/Connectivity.h"
#include "ui/base/AuthenticatorListener.h"

#include <QObject>

namespace kelvo {

void RecorderPresenter::send(const QUrl &path)
{
    // Offline, nothing starts: no loading panel, no sending step and no request, only the network
    // alert.
    if (!Connectivity::isConnectedToInternet()) {
        if (RecorderPTV *screen = view())
            screen->showNetworkConnectionError();
        return;
    }
    // The panel shown here is hidden again by either outcome, checkLiveness or failed.
    if (RecorderPTV *screen = view())
        screen->startLoading();
    AuthenticatorListener::sharedInstance().enter(Step::Sending);
    if (m_interactor)
        m_interactor->send(path);
}

void RecorderPresenter::next(std::function<void()> callback)
{
    // Without a router the callback never runs, so the screen's start is not given back this way.
    if (m_router)
        m_router->next(std::move(callback));
}

void RecorderPresenter::checkLiveness()
{
    if (RecorderPTV *screen = view()) {
        screen->stopLoading();
        screen->checkLivness();
    }
}

void RecorderPresenter::failed(const Error &error)
{
    if (RecorderPTV *screen = view()) {
        screen->stopLoading();
        screen->show(error);
    }
}

} // namespace kelvo
