// SPDX-License-Identifier: Apache-2.0
#include "flow/FlowScreen.h"

#include "i18n/LocalizeStrings.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/presentation/Anchor.h"
#include "ui/presentation/ViewExtensions.h"
#include "ui/theme/Assest.h"
#include "ui/theme/ThemeManager.h"

namespace kelvo::flow {

void paintBackground(ViewController *screen)
{
    // Does nothing when there is no screen or its view has not loaded yet, so painting never
    // forces the view to load.
    QWidget *root = screen ? screen->viewIfLoaded() : nullptr;
    if (!root)
        return;
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, ThemeManager::sharedInstance().current()->backgroundColor());
    root->setPalette(palette);
    // Without auto-fill the widget would not paint the palette's Window colour behind its
    // children.
    root->setAutoFillBackground(true);
}

MeidaUploading *uploadPanel(ViewController *screen, const QString &title, const QIcon &icon)
{
    // The panel's parent is the screen's view, so the panel lives and dies with that view.
    auto *panel = new MeidaUploading(title, icon, screen->view());
    panel->setObjectName(QStringLiteral("loadingContainerVw"));
    setTag(panel, uploadPanelTag);
    panel->hide();
    // Anchored to every edge, so the panel covers the whole view.
    anchor(panel, screen->view(), AnchorPlacement::Edges);
    return panel;
}

void presentNetworkAlert(ViewController *screen, std::function<void()> retry)
{
    auto *alert = new AlertVC(LocalizeStrings::CommonStrings::alertTitle(),
                              LocalizeStrings::CommonStrings::networkConnectionError(),
                              Style::custom(Assest::wifidisconnected()));
    // The alert's handler runs after its dismissal, on the main queue, when the screen may have
    // gone: the retry belongs to the screen, and goes with it.
    AlertAction action(LocalizeStrings::CommonStrings::retryAgain(), screen, std::move(retry));
    action.name = QStringLiteral("retryBtn");
    alert->add(action);
    alert->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    alert->setModalTransitionStyle(ModalTransitionStyle::coverVertical);
    // Presented animated, in the style set just above: over the full screen, coming in vertically.
    screen->present(alert, true);
}

void showDialog(MainVC *screen, const QIcon &icon, const QString &text, const QString &subtitle,
                const QString &actionName, std::function<void()> handler)
{
    DialogView::show(screen->view(), icon, text, subtitle, actionName, std::move(handler));
    // Raised after the dialog has been added, since the newest child would otherwise sit on top of
    // the close button.
    screen->closeBtn()->raise();
}

} // namespace kelvo::flow
