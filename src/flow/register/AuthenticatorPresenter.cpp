// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorPresenter.h"

#include "api/Error.h"
#include "api/ValidationManager.h"
#include "api/network/Connectivity.h"
#include "core/MainQueue.h"
#include "i18n/NumberConversion.h"

namespace kelvo {

void AuthenticatorPresenter::registerUser(const QString &nationalCode, const QString &serialCode)
{
    const QString n = toEnglishNumber(nationalCode);
    const QString s = toEnglishNumber(serialCode);
    if (auto error = ValidationManager::nationalCodeIsValid(n)) {
        if (AuthenticatorPTV *screen = view())
            screen->show(Error(*error, Error::Code::InvalidIdentity));
        return;
    }
    if (auto error = ValidationManager::serialCodeIsValid(s)) {
        if (AuthenticatorPTV *screen = view())
            screen->show(Error(*error, Error::Code::InvalidIdentity));
        return;
    }
    if (Connectivity::isConnectedToInternet()) {
        if (AuthenticatorPTV *screen = view())
            screen->startLoading();
        if (m_interactor)
            m_interactor->registerUser(n, s);
        return;
    }
    // Offline: the connecting card (its text and its cancel button) stays up for the wait, as
    // while a request runs, then gives way to the network alert. The screen owns this presenter:
    // the wait ends with it.
    if (AuthenticatorPTV *screen = view())
        screen->startLoading();
    MainQueue::postAfter(m_viewObject, failureDelayMs, [this] {
        m_view->stopLoading();
        m_view->showNetworkConnectionError();
    });
}

void AuthenticatorPresenter::gotoNextStep()
{
    if (AuthenticatorPTV *screen = view())
        screen->stopLoading();
    if (m_router)
        m_router->next();
}

void AuthenticatorPresenter::failed(const Error &error)
{
    MainQueue::postAfter(m_viewObject, failureDelayMs, [this, error] {
        m_view->stopLoading();
        m_view->show(error);
    });
}

void AuthenticatorPresenter::errorConnectionWithIdentifyOrganization(const Error &error)
{
    if (AuthenticatorPTV *screen = view())
        screen->showOutOfService(error);
}

} // namespace kelvo
