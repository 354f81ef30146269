// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/LanguageSwitch.h"

#include "i18n/LanguageManager.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace kelvo {

namespace {

// The window the user is looking at: the active one, else the root's own window when shown.
QWidget *lookedAtWindow(QWidget *root)
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *window = root->window();
    return window && window->isVisible() ? window : nullptr;
}

void makeWindowRoot(QWidget *rootView)
{
    ViewController *screen = ViewController::owning(rootView);
    ScreenStack *window = ScreenStack::keyWindow();
    if (!screen || !window || screen->presentingViewController() || window->rootViewController() == screen)
        return;
    window->setRootViewController(screen);
}

void switchToRoot(QWidget *root, const LanguageManager::Animation &animation)
{
    if (!root || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QWidget *window = lookedAtWindow(root);
    if (!window)
        return;
    const QPixmap picture = window->grab();
    if (picture.isNull())
        return;

    // The old look stays on top while the root takes over the window, then goes away.
    auto *snapshot = new QLabel(root);
    snapshot->setObjectName(QStringLiteral("kelvoLanguageSnapshot"));
    snapshot->setPixmap(picture);
    snapshot->setGeometry(root->rect());
    snapshot->show();

    makeWindowRoot(root);
    // Taking over the window may have resized the root: cover all of it.
    snapshot->setGeometry(root->rect());
    snapshot->raise();

    if (animation)
        animation(snapshot);
    QTimer::singleShot(LanguageManager::switchAnimationDuration, snapshot, [snapshot] { snapshot->deleteLater(); });
}

} // namespace

void installLanguageSwitch()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    LanguageManager::setRootViewControllerHook(switchToRoot);
}

} // namespace kelvo
