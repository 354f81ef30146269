// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorVC.h"

#include "api/Error.h"
#include "api/RunState.h"
#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/OutOfServiceVC.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

#include "ui_AuthenticatorVC.h"

namespace kelvo {

namespace {

void presentAlert(ViewController *from, AlertVC *alert)
{
    alert->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    alert->setModalTransitionStyle(ModalTransitionStyle::coverVertical);
    from->present(alert, true);
}

} // namespace

AuthenticatorVC::AuthenticatorVC(QObject *parent) : MainVC(parent) {}

AuthenticatorVC::~AuthenticatorVC() = default;

void AuthenticatorVC::awakeFromForm()
{
    MainVC::awakeFromForm();

    // The host's screen stays visible, dimmed, around the card.
    if (QWidget *root = viewIfLoaded()) {
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 110));
        root->setPalette(palette);
        root->setAutoFillBackground(true);
    }
    titleLbl->setText(LocalizeStrings::Register::connectingMessage());
    loadingVw->setBackgroundColor(ThemeManager::sharedInstance().current()->backgroundColor());
    loadingVw->setCornerRadius(LayoutConstant::cornerRadius);
    loadingVw->setBorder(Qt::darkGray, LayoutConstant::borderTickness);
    loadingVw->hide(); // shown while the request runs
    cencelBtn->setTitle(LocalizeStrings::CommonStrings::cancel());
    cencelBtn->setAccessibleName(cencelBtn->objectName());
    connect(cencelBtn, &QAbstractButton::clicked, this, &AuthenticatorVC::cancel);
}

void AuthenticatorVC::loadView()
{
    // The run reads its texts in its own language from its first form on, whatever language an
    // earlier run of the process (or the host) left current.
    LanguageManager::shared().setLanguage(LanguageManager::shared().runLanguage());
    // So does its look: the light theme and Yekan, unless the host set a look of its own.
    ThemeManager::sharedInstance().applyRunLook();
    Ui::AuthenticatorVC form;
    loadForm(form);
    titleLbl = form.titleLbl;
    loadingVw = form.loadingVw;
    cencelBtn = form.cencelBtn;
}

void AuthenticatorVC::viewDidLoad()
{
    MainVC::viewDidLoad();
    // Every run starts in Persian, unless the host set the run's language to English.
    LanguageManager::shared().setLanguage(LanguageManager::shared().runLanguage());

    if (viewToPresnter && userInfo)
        viewToPresnter->registerUser(userInfo->nationalCode, userInfo->serialCode);
}

void AuthenticatorVC::viewWillDisappear(bool animated)
{
    MainVC::viewWillDisappear(animated);
    // The run is over for this screen: its presenter goes, and with it any request still
    // running and any reaction still waiting, so nothing reaches the host after its exit call.
    viewToPresnter.reset();
}

void AuthenticatorVC::show(const Error &error)
{
    auto *alert = new AlertVC(LocalizeStrings::CommonStrings::communicationError(), error.localizedDescription(),
                              Style::custom(Assest::errorIcon()));
    AlertAction goBack(LocalizeStrings::CommonStrings::goback(), this, [this, error] {
        dismissWholeStack(this, [error] {
            AuthenticatorListener::sharedInstance().withDelegate(
                [&error](AuthenticatorDelegate &delegate) { delegate.authenticatorDidFail(error); });
        });
    });
    goBack.name = QStringLiteral("returnBtn");
    alert->add(goBack);
    presentAlert(this, alert);
}

void AuthenticatorVC::showOutOfService(const Error &error)
{
    present(new OutOfServiceVC(LocalizeStrings::Register::outOfService(), error.localizedDescription()), true);
}

void AuthenticatorVC::showNetworkConnectionError()
{
    auto *alert = new AlertVC(LocalizeStrings::CommonStrings::alertTitle(),
                              LocalizeStrings::CommonStrings::networkConnectionError(),
                              Style::custom(Assest::wifidisconnected()));
    // The retry closes every SDK screen; the host then hears that the run failed for want of a
    // network, with the text the person read, so that it can offer the next try itself.
    const Error error(CustomError(LocalizeStrings::CommonStrings::networkConnectionError()), Error::Code::NoNetwork,
                      Error(HttpError{HttpError::Kind::Offline, 0, QString()}));
    AlertAction retry(LocalizeStrings::CommonStrings::retryAgain(), this, [this, error] {
        dismissWholeStack(this, [error] {
            AuthenticatorListener::sharedInstance().withDelegate(
                [&error](AuthenticatorDelegate &delegate) { delegate.authenticatorDidFail(error); });
        });
    });
    retry.name = QStringLiteral("retryBtn");
    alert->add(retry);
    presentAlert(this, alert);
}

void AuthenticatorVC::startLoading()
{
    if (loadingVw)
        kelvo::show(loadingVw, loadingAnimationDuration);
}

void AuthenticatorVC::stopLoading()
{
    if (loadingVw)
        kelvo::hide(loadingVw, loadingAnimationDuration);
}

void AuthenticatorVC::cancel()
{
    // Only the top screen answers: a press that reaches this button beneath another screen (a
    // screen reader's press action reaches any button it lists) must not end the run under it.
    if (isBeingDismissed() || presentedViewController())
        return;
    dismiss(true, [] {
        RunState::end();
        AuthenticatorListener::sharedInstance().withDelegate(
            [](AuthenticatorDelegate &delegate) { delegate.authenticatorDidCancel(); });
    });
}

} // namespace kelvo
