// SPDX-License-Identifier: Apache-2.0
#include "flow/identify/IdentifyPresenter.h"

#include "api/network/Connectivity.h"

#include <QObject>

namespace kelvo {

void IdentifyPresenter::identify()
{
    // While offline no request is made and the waiting panel is never shown: only the network
    // alert appears.
    if (!Connectivity::isConnectedToInternet()) {
        if (IdentifyPTV *screen = view())
            screen->showNetworkConnectionError();
        return;
    }
    // The request still goes out when the screen has gone; only the panel is skipped.
    if (IdentifyPTV *screen = view())
        screen->startLoading();
    if (m_interactor)
        m_interactor->identify();
}

void IdentifyPresenter::success()
{
    if (IdentifyPTV *screen = view()) {
        // The panel is hidden before the dialog appears, so the two never show together.
        screen->stopLoading();
        screen->showSuccess();
    }
}

void IdentifyPresenter::failed(const Error &error)
{
    if (IdentifyPTV *screen = view()) {
        screen->stopLoading();
        screen->show(error);
    }
}

} // namespace kelvo
