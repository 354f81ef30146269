// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/SignaturePresenter.h"

#include "api/Error.h"
#include "api/network/Connectivity.h"

namespace kelvo {

// Opening the camera is all confirm does: no data reaches the interactor until the view hands a
// photo to send().
void SignaturePresenter::confirm()
{
    if (SignaturePTV *screen = view())
        screen->openCam();
}

void SignaturePresenter::send(const QByteArray &data)
{
    SignaturePTV *screen = view();
    // The network check runs before the loading panel appears, so with no connection the user sees
    // only the connection alert and the interactor is never called.
    if (!Connectivity::isConnectedToInternet()) {
        if (screen)
            screen->showNetworkConnectionError();
        return;
    }
    if (screen)
        screen->startLoading();
    if (m_interactor)
        m_interactor->signature(data);
}

void SignaturePresenter::gotoNextStep()
{
    if (SignaturePTV *screen = view())
        screen->stopLoading();
    if (m_router)
        m_router->next();
}

// The view stays on this screen, unlike gotoNextStep, so the user can take the photo again after
// the error.
void SignaturePresenter::failed(const Error &error)
{
    if (SignaturePTV *screen = view()) {
        screen->stopLoading();
        screen->show(error);
    }
}

} // namespace kelvo
