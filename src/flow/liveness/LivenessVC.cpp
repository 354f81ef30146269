// SPDX-License-Identifier: Apache-2.0
#include "flow/liveness/LivenessVC.h"

#include "api/Error.h"
#include "flow/FlowScreen.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"

namespace kelvo {

LivenessVC::LivenessVC(QObject *parent) : MainVC(parent) {}

LivenessVC::~LivenessVC() = default;

void LivenessVC::awakeFromForm()
{
    MainVC::awakeFromForm();
    flow::paintBackground(this);
}

void LivenessVC::viewDidLoad()
{
    MainVC::viewDidLoad();
    if (viewToPresnter)
        viewToPresnter->check();
}

MeidaUploading *LivenessVC::loadingContainerVw()
{
    if (!m_loadingContainerVw)
        m_loadingContainerVw = flow::uploadPanel(this, LocalizeStrings::Liveness::waitinggMessage(), Assest::manIcon());
    return m_loadingContainerVw;
}

void LivenessVC::startLoading()
{
    kelvo::show(loadingContainerVw(), showDuration);
    closeBtn()->raise(); // leaving stays possible while the server works
}

void LivenessVC::stopLoading()
{
    kelvo::hide(loadingContainerVw(), hideDuration);
}

void LivenessVC::showSuccess()
{
    flow::showDialog(this, Assest::livenessSuccessIcon(), LocalizeStrings::Liveness::confirmedMessage(), QString(),
                     LocalizeStrings::CommonStrings::keepGoing(), [this] {
                         if (viewToPresnter)
                             viewToPresnter->identify();
                     });
}

void LivenessVC::show(const Error &error)
{
    flow::showDialog(this, Assest::livnessErrorIcon(), error.localizedDescription(), QString(),
                     LocalizeStrings::CommonStrings::retryAgain(), [this] {
                         if (isBeingDismissed())
                             return;
                         // The screen is deleted once it has gone: the callback travels on its own.
                         dismiss(true, [callback = failerCallback] {
                             if (callback)
                                 callback();
                         });
                     });
}

void LivenessVC::showNetworkConnectionError()
{
    flow::presentNetworkAlert(this, [this] {
        if (viewToPresnter)
            viewToPresnter->check();
    });
}

void LivenessVC::backToApp(const Error &error)
{
    // The host hears the network-connection text whatever the failure was, as the person did;
    // the code says the liveness check gave up, and the server's last refusal is the cause.
    const Error reported(CustomError(LocalizeStrings::CommonStrings::networkConnectionError()),
                         Error::Code::LivenessRefused, error);
    dismissWholeStack(this, [reported] {
        AuthenticatorListener::sharedInstance().withDelegate(
            [&reported](AuthenticatorDelegate &delegate) { delegate.authenticatorDidFail(reported); });
    });
}

} // namespace kelvo
