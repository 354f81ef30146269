// SPDX-License-Identifier: Apache-2.0
#include "flow/liveness/LivenessPresenter.h"

#include "api/network/Connectivity.h"

#include <QObject>

namespace kelvo {

void LivenessPresenter::check()
{
    // When offline, no loading panel is shown and the interactor is not asked; the network alert's
    // retry calls check() again.
    if (!Connectivity::isConnectedToInternet()) {
        if (LivenessPTV *screen = view())
            screen->showNetworkConnectionError();
        return;
    }
    // The panel shown here is hidden by checkIdentify() or failed().
    if (LivenessPTV *screen = view())
        screen->startLoading();
    if (m_interactor)
        m_interactor->check();
}

void LivenessPresenter::identify()
{
    if (m_router)
        m_router->next();
}

void LivenessPresenter::checkIdentify()
{
    if (LivenessPTV *screen = view()) {
        screen->stopLoading();
        screen->showSuccess();
    }
}

void LivenessPresenter::failed(const Error &error)
{
    if (LivenessPTV *screen = view()) {
        screen->stopLoading();
        screen->show(error);
    }
}

void LivenessPresenter::backToApp(const Error &error)
{
    // No stopLoading() here, because the view closes the whole stack instead.
    if (LivenessPTV *screen = view())
        screen->backToApp(error);
}

} // namespace kelvo
