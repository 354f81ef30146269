// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorPresenter.h"

#include "api/Error.h"
#include "api/ValidationManager.h"
#include "api/network/Connectivity.h"
#include "core/MainQueue.h"
#include "i18n/NumberConversion.h"

namespace kelvo {

AuthenticatorPTV *AuthenticatorPresenter::view() const
{
    return m_viewObject ? m_view : nullptr;
}

void AuthenticatorPresenter::setView(AuthenticatorPTV *view)
{
    m_view = view;
    m_viewObject = dynamic_cast<QObject *>(view);
}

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
    MainQueue::postAfter(failureDelayMs, [weak = weak_from_this()] {
        if (const auto self = weak.lock(); self && self->view())
            self->view()->showNetworkConnectionError();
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
    MainQueue::postAfter(failureDelayMs, [weak = weak_from_this(), error] {
        const auto self = weak.lock();
        AuthenticatorPTV *screen = self ? self->view() : nullptr;
        if (!screen)
            return;
        screen->stopLoading();
        screen->show(error);
    });
}

void AuthenticatorPresenter::errorConnectionWithIdentifyOrganization(const Error &error)
{
    if (AuthenticatorPTV *screen = view())
        screen->showOutOfService(error);
}

} // namespace kelvo
