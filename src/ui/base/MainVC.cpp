// SPDX-License-Identifier: Apache-2.0
#include "ui/base/MainVC.h"

#include "i18n/LocalizeStrings.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/Accessibility.h"
#include "ui/presentation/Anchor.h"
#include "ui/theme/ThemeManager.h"

namespace kelvo {

namespace {
constexpr double defaultTitleSize = 15;
}

MainVC::MainVC(QObject *parent) : ViewController(parent) {}

Button *MainVC::closeBtn()
{
    if (!m_closeBtn) {
        auto *button = new Button(view());
        button->setObjectName(QStringLiteral("closeBtn"));
        Accessibility::nameByKey(button, QStringLiteral("BACK_TO_APP"));
        // The way out takes the focus only on a screen with nothing else to operate.
        button->setProperty("kelvoLastFocus", true);
        button->setTitle(QStringLiteral("< ") + LocalizeStrings::CommonStrings::backToApp() + QStringLiteral(" >"));
        const ThemeManager &themes = ThemeManager::sharedInstance();
        button->setFont(withSize(themes.currenFont()->bold(), fontSize(button, defaultTitleSize)));
        button->setTitleColor(themes.current()->titleTextColor());
        connect(button, &QAbstractButton::clicked, this, &MainVC::backToApp);
        anchor(button, view(), AnchorPlacement::TopLeading, int(4 * LayoutConstant::defaultMargin));
        button->show();
        m_closeBtn = button;
    }
    return m_closeBtn;
}

void MainVC::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    closeBtn()->raise();
}

QAbstractButton *MainVC::escapeButton()
{
    if (QAbstractButton *dialogs = ViewController::escapeButton())
        return dialogs;
    return closeBtn();
}

void MainVC::backToApp()
{
    // A screen on its way out belongs to an exit already taken (a cancel sliding away): the host
    // has been or will be told once, and a tap on its close button must not tell it again.
    if (isBeingDismissed())
        return;
    // Leaving after a camera failure that nothing mended is that failure: the run could not go on.
    const std::optional<Error> cameraFailure = AuthenticatorListener::sharedInstance().cameraFailure;
    dismissWholeStack(this, [cameraFailure] {
        AuthenticatorListener::sharedInstance().withDelegate([&cameraFailure](AuthenticatorDelegate &delegate) {
            if (cameraFailure)
                delegate.authenticatorDidFail(*cameraFailure);
            else
                delegate.authenticatorDidCancel();
        });
    });
}

} // namespace kelvo
