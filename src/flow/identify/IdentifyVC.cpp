// SPDX-License-Identifier: Apache-2.0
#include "flow/identify/IdentifyVC.h"

#include "api/Error.h"
#include "flow/FlowScreen.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"

namespace kelvo {

IdentifyVC::IdentifyVC(QObject *parent) : MainVC(parent) {}

IdentifyVC::~IdentifyVC() = default;

void IdentifyVC::awakeFromForm()
{
    // The base class's setup runs first, then the theme background goes over it.
    MainVC::awakeFromForm();
    flow::paintBackground(this);
}

void IdentifyVC::viewDidLoad()
{
    MainVC::viewDidLoad();
    // Identification starts as soon as the view loads; with no presenter attached, nothing
    // happens.
    if (viewToPresnter)
        viewToPresnter->identify();
}

MeidaUploading *IdentifyVC::loadingContainerVw()
{
    // Held by QPointer: a panel that has been destroyed is built again on the next call.
    if (!m_loadingContainerVw)
        m_loadingContainerVw = flow::uploadPanel(this, LocalizeStrings::Identify::waitinggMessage(), Assest::manIcon());
    return m_loadingContainerVw;
}

void IdentifyVC::startLoading()
{
    kelvo::show(loadingContainerVw(), showDuration);
    // Raised after the panel is shown, which would otherwise cover the close button.
    closeBtn()->raise(); // leaving stays possible while the server works
}

void IdentifyVC::stopLoading()
{
    // Hiding before any show still builds the panel first, then hides it.
    kelvo::hide(loadingContainerVw(), hideDuration);
}

void IdentifyVC::showSuccess()
{
    // The dialog's one button is its answer to Escape too: a person identified who presses Escape
    // returns with success, never as one who left.
    flow::showDialog(this, Assest::livenessSuccessIcon(), LocalizeStrings::Identify::confirmedMessage(), QString(),
                     LocalizeStrings::CommonStrings::goback(), [this] {
                         // The delegate hears of success only after the whole stack has been
                         // dismissed from this screen.
                         dismissWholeStack(this, [] {
                             AuthenticatorListener::sharedInstance().withDelegate(
                                 [](AuthenticatorDelegate &delegate) { delegate.authenticatorDidSucceed(); });
                         });
                     });
}

void IdentifyVC::show(const Error &error)
{
    flow::showDialog(this, Assest::livnessErrorIcon(), error.localizedDescription(), QString(),
                     LocalizeStrings::CommonStrings::goback(), [this, error] {
                         dismissWholeStack(this, [error] {
                             AuthenticatorListener::sharedInstance().withDelegate(
                                 [&error](AuthenticatorDelegate &delegate) { delegate.authenticatorDidFail(error); });
                         });
                     });
}

void IdentifyVC::showNetworkConnectionError()
{
    // The retry goes back through the presenter, so connectivity is checked again before the
    // request is sent.
    flow::presentNetworkAlert(this, [this] {
        if (viewToPresnter)
            viewToPresnter->identify();
    });
}

} // namespace kelvo
