// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorPresenter.h"

#include "api/Error.h"
#include "api/ValidationManager.h"
#include "api/network/Connectivity.h"
#include "capture/camera/CaptureDevice.h"
#include "core/MainQueue.h"
#include "i18n/NumberConversion.h"
#include "ui/presentation/ViewController.h"

namespace kelvo {

namespace {

// Development builds (those with the virtual camera) let the demo and the benchmarks take the
// network away from a registration, as a kiosk whose cable is out: KELVO_NETWORK=offline.
bool networkTakenAway()
{
    return CaptureDevice::hasVirtualCamera()
           && qEnvironmentVariable(AuthenticatorPresenter::networkVariable).trimmed() == QLatin1String("offline");
}

} // namespace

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
    if (!networkTakenAway() && Connectivity::isConnectedToInternet()) {
        if (AuthenticatorPTV *screen = view())
            screen->startLoading();
        if (m_interactor)
            m_interactor->registerUser(n, s);
        return;
    }
    // Offline: the connecting card (its text and its cancel button) stays up for the wait, as
    // while a request runs, then gives way to the network alert.
    if (AuthenticatorPTV *screen = view())
        screen->startLoading();
    afterWait([](AuthenticatorPTV &screen) {
        screen.stopLoading();
        screen.showNetworkConnectionError();
    });
}

void AuthenticatorPresenter::afterWait(std::function<void(AuthenticatorPTV &)> reaction)
{
    // The wait belongs to the screen (it is dropped if the screen is deleted first) and holds
    // this presenter weakly: a cancel or a close during the wait lets the presenter go at once,
    // while the screen is still sliding away.
    const std::weak_ptr<AuthenticatorPresenter> weak = weak_from_this();
    MainQueue::postAfter(viewObject(), failureDelayMs, [weak, reaction = std::move(reaction)] {
        const std::shared_ptr<AuthenticatorPresenter> self = weak.lock();
        if (!self)
            return;
        AuthenticatorPTV *screen = self->view();
        const auto *controller = qobject_cast<const ViewController *>(self->viewObject());
        if (!screen || (controller && controller->isBeingDismissed()))
            return;
        reaction(*screen);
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
    afterWait([error](AuthenticatorPTV &screen) {
        screen.stopLoading();
        screen.show(error);
    });
}

void AuthenticatorPresenter::errorConnectionWithIdentifyOrganization(const Error &error)
{
    if (AuthenticatorPTV *screen = view())
        screen->showOutOfService(error);
}

} // namespace kelvo
