// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/OutOfServiceVC.h"

#include "api/Error.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertEvents.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/Appearance.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

#include "ui_OutOfServiceVC.h"

namespace kelvo {

namespace {
// The title's base point size, passed through fontSize before use.
constexpr double defaultTitleSize = 14;
}

// The event is recorded when the screen is built, keyed by the message text first and then by the
// title. There is no button text to try.
OutOfServiceVC::OutOfServiceVC(const QString &title, const QString &text) : caption(title), message(text)
{
    recordAlertShown({text, title});
    // Laid over the screen that presents it, which stays in view behind the dimmed backdrop.
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

void OutOfServiceVC::loadView()
{
    Ui::OutOfServiceVC form;
    loadForm(form);
    cntView = form.cntView;
    returnBtn = form.returnBtn;
    titleLbl = form.titleLbl;
    textLbl = form.textLbl;
}

void OutOfServiceVC::awakeFromForm()
{
    ViewController::awakeFromForm();

    const ThemeManager &themes = ThemeManager::sharedInstance();
    // A translucent backdrop: the screen beneath (the registration card) shows through.
    if (QWidget *root = viewIfLoaded()) {
        QPalette palette = root->palette();
        // Black at alpha 110 of 255, about 43% opaque.
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 110));
        root->setPalette(palette);
        root->setAutoFillBackground(true);
    }
    // One colour serves both the card's border and the title.
    const QColor errorColor = colorFrom(LayoutConstant::errorTextColor);
    cntView->setBackgroundColor(themes.current()->backgroundColor());
    cntView->setCornerRadius(LayoutConstant::cornerRadius);
    cntView->setBorder(errorColor, LayoutConstant::borderTickness);
    returnBtn->setTitle(LocalizeStrings::CommonStrings::goback());
    connect(returnBtn, &QAbstractButton::clicked, this, &OutOfServiceVC::goBack);
    // A server's words are shown as they are: markup in them stays characters.
    titleLbl->setTextFormat(Qt::PlainText);
    titleLbl->setText(caption.value_or(QString()));
    setTextColor(titleLbl, errorColor);
    // The bold face of the current theme's font, at the size fontSize gives for 14.
    titleLbl->setFont(withSize(themes.currenFont()->bold(), fontSize(titleLbl, defaultTitleSize)));
    textLbl->setTextFormat(Qt::PlainText);
    textLbl->setText(message.value_or(QString()));
}

void OutOfServiceVC::goBack()
{
    // The reason is copied into the closure, so the report needs nothing from this screen's
    // members.
    const QString reason = message.value_or(QString());
    // The failure report is handed to dismissWholeStack as its completion rather than being sent
    // from here.
    dismissWholeStack(this, [reason] {
        AuthenticatorListener::sharedInstance().withDelegate([&reason](AuthenticatorDelegate &delegate) {
            // The host receives the same text the screen showed, under the OutOfService code.
            delegate.authenticatorDidFail(Error(CustomError(reason), Error::Code::OutOfService, 503));
        });
    });
}

} // namespace kelvo
