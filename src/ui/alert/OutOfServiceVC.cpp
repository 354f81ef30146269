// SPDX-License-Identifier: Apache-2.0
#include "ui/alert/OutOfServiceVC.h"

#include "api/Error.h"
#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertEvents.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/base/UiStartup.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/Appearance.h"
#include "ui/presentation/ImageView.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

namespace kelvo {

namespace {
constexpr double defaultTitleSize = 14;
}

OutOfServiceVC::OutOfServiceVC(const QString &title, const QString &text) : caption(title), message(text)
{
    startUi();
    recordAlertShown({text, title});
    // Laid over the screen that presents it, which stays in view behind the dimmed backdrop.
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

void OutOfServiceVC::awakeFromNib()
{
    ViewController::awakeFromNib();
    cntView = outlet<CardView>(QStringLiteral("cntView"));
    returnBtn = outlet<Button>(QStringLiteral("returnBtn"));
    titleLbl = outlet<QLabel>(QStringLiteral("titleLbl"));
    textLbl = outlet<SubtitleLabel>(QStringLiteral("textLbl"));

    const ThemeManager &themes = ThemeManager::sharedInstance();
    // A translucent backdrop: the screen beneath (the registration card) shows through.
    if (QWidget *root = viewIfLoaded()) {
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 110));
        root->setPalette(palette);
        root->setAutoFillBackground(true);
    }
    const QColor errorColor = colorFrom(LayoutConstant::errorTextColor);
    if (cntView) {
        cntView->setBackgroundColor(themes.current()->backgroundColor());
        cntView->setCornerRadius(LayoutConstant::cornerRadius);
        cntView->setBorder(errorColor, LayoutConstant::borderTickness);
    }
    if (returnBtn) {
        returnBtn->setTitle(LocalizeStrings::CommonStrings::goback());
        connect(returnBtn, &QAbstractButton::clicked, this, &OutOfServiceVC::goBack);
    }
    if (titleLbl) {
        // A server's words are shown as they are: markup in them stays characters.
        titleLbl->setTextFormat(Qt::PlainText);
        titleLbl->setText(caption.value_or(QString()));
        setTextColor(titleLbl, errorColor);
        titleLbl->setFont(withSize(themes.currenFont()->bold(), fontSize(titleLbl, defaultTitleSize)));
    }
    if (textLbl) {
        textLbl->setTextFormat(Qt::PlainText);
        textLbl->setText(message.value_or(QString()));
    }
}

void OutOfServiceVC::goBack()
{
    const QString reason = message.value_or(QString());
    dismissWholeStack(this, [reason] {
        AuthenticatorListener::sharedInstance().withDelegate([&reason](AuthenticatorDelegate &delegate) {
            delegate.authenticatorDidFail(Error(CustomError(reason), Error::Code::OutOfService, 503));
        });
    });
}

} // namespace kelvo
