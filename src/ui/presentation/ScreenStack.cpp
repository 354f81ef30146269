// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/ScreenStack.h"

#include "ui/presentation/Anchor.h"
#include "ui/presentation/FocusScope.h"
#include "ui/presentation/LanguageSwitch.h"
#include "ui/presentation/ViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QPropertyAnimation>

namespace kelvo {

namespace {

// Stacks are held as QPointers, so destroyed ones turn null; attach() and keyWindow() prune them.
QList<QPointer<ScreenStack>> &attachedStacks()
{
    static QList<QPointer<ScreenStack>> windows;
    return windows;
}

} // namespace

ScreenStack *ScreenStack::attach(QWidget *host, ViewController *root)
{
    installLanguageSwitch();
    auto *window = new ScreenStack(host);
    // The newest stack goes last, so keyWindow() falls back to it when no host window is active.
    attachedStacks().removeAll(nullptr);
    attachedStacks().append(window);
    if (root) {
        window->setRootViewController(root);
    } else {
        // Without a root, an empty screen with no background becomes the root and is flagged as
        // host content. restack() then keeps the stack's view hidden until something is presented
        // on it.
        auto *hostContent = new ViewController;
        QWidget *view = hostContent->view();
        view->setAutoFillBackground(false);
        window->setRootViewController(hostContent);
        // The flag is set after setRootViewController because that call clears it. restack() is
        // then run again with the flag in place.
        window->m_rootIsHostContent = true;
        window->restack();
    }
    return window;
}

ScreenStack::ScreenStack(QWidget *host) : QObject(host), m_host(host)
{
    auto *view = new QWidget(host);
    view->setObjectName(QStringLiteral("kelvoWindow"));
    // The stack's view covers the host at its edges, and its resizes re-lay the screens.
    anchor(view, host, AnchorPlacement::Edges);
    view->installEventFilter(this);
    m_view = view;
    // The keys reach the focused widget, wherever it is: they are looked at on their way.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInScreen(now); });
    restack();
}

bool ScreenStack::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_view)
            restack();
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // Returning true swallows the key, so the receiver never gets it.
        if (watched->isWidgetType() && takeKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

ViewController *ScreenStack::focusScreen() const
{
    if (!m_showing)
        return nullptr;
    QList<ViewController *> stack;
    for (ViewController *next = m_root; next; next = next->presentedViewController())
        stack.append(next);
    // The search goes from the top down and skips screens being dismissed. When only the
    // host-content root is left, nullptr leaves the keys to the host.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        ViewController *controller = stack.at(i);
        if (controller->isBeingDismissed())
            continue;
        return i == 0 && m_rootIsHostContent ? nullptr : controller;
    }
    return nullptr;
}

bool ScreenStack::takeKey(QWidget *receiver, QKeyEvent *event)
{
    // Only keys sent to a widget in the host's window are handled.
    if (!m_host || receiver->window() != m_host->window())
        return false;
    ViewController *screen = focusScreen();
    QWidget *view = screen ? screen->viewIfLoaded() : nullptr;
    if (!view)
        return false;
    // The keypad modifier is dropped, so keypad keys count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;

    // ShortcutOverride is accepted too, so host shortcuts on Escape do not fire. Only a real,
    // non-repeated KeyPress clicks the button.
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        QAbstractButton *button = screen->escapeButton();
        if (!button)
            return false;
        // The screen on top answers Escape, not a shortcut of the host's (nor of a screen beneath).
        event->accept();
        if (event->type() == QEvent::KeyPress && !event->isAutoRepeat() && button->isVisible() && button->isEnabled())
            button->click();
        return true;
    }

    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Tab with Ctrl or Alt, and non-KeyPress events, are left to Qt and the host.
    if (!tab || event->type() != QEvent::KeyPress || (modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Backtab, or Tab with Shift, moves backward.
    const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
    QWidget *from = QApplication::focusWidget();
    // If focus is in another window, the walk starts from the receiver.
    if (!from || from->window() != receiver->window())
        from = receiver;
    if (QWidget *next = FocusScope::next(view, from, forward))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The key is consumed even when nothing takes Tab, so Qt's own Tab handling cannot move focus
    // out of the screen.
    event->accept();
    return true;
}

void ScreenStack::keepFocusInScreen(QWidget *now)
{
    if (!now || !m_host || now->window() != m_host->window())
        return;
    ViewController *screen = focusScreen();
    QWidget *view = screen ? screen->viewIfLoaded() : nullptr;
    // The focus is pulled back only when it has landed outside the top screen's scope.
    if (!view || !view->isVisible() || FocusScope::contains(view, now))
        return;
    // Nothing there takes Tab (every control off for now): the view itself keeps the keys, so
    // that Escape still works.
    QWidget *target = FocusScope::first(view);
    (target ? target : view)->setFocus(Qt::OtherFocusReason);
}

ScreenStack::~ScreenStack()
{
    // Both pointers are QPointers, so an already deleted root or view gives nullptr and the delete
    // does nothing.
    delete m_root.data();
    delete m_view.data();
}

void ScreenStack::setRootViewController(ViewController *root)
{
    if (root == m_root)
        return;
    if (m_root) {
        // The old root's back link is cleared before it is deleted.
        m_root->m_window = nullptr;
        delete m_root.data();
    }
    m_root = root;
    m_rootIsHostContent = false;
    if (root) {
        // The stack owns the root, and the root's view goes under the stack's view.
        root->setParent(this);
        root->m_window = this;
        QWidget *view = root->view();
        view->setParent(m_view);
        // The appear calls bracket a restack, so the view is placed and shown between
        // viewWillAppear and viewDidAppear.
        root->viewWillAppear(false);
        root->prepareForAssistiveTechnology();
        restack();
        root->viewDidAppear(false);
    }
    restack();
    if (root && !m_rootIsHostContent)
        root->focusFirstControl();
}

ScreenStack *ScreenStack::keyWindow()
{
    attachedStacks().removeAll(nullptr);
    const QWidget *active = QApplication::activeWindow();
    for (const QPointer<ScreenStack> &window : attachedStacks()) {
        // This prefers the stack whose host is in the active window; otherwise it returns the last
        // attached, or nullptr when none remain.
        if (active && window->host() && window->host()->window() == active)
            return window;
    }
    return attachedStacks().isEmpty() ? nullptr : attachedStacks().last().data();
}

ViewController *ScreenStack::topViewController() const
{
    ViewController *top = m_root;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

bool ScreenStack::shouldAutorotate() const
{
    const ViewController *top = topViewController();
    // With no root at all, the defaults are autorotate, allButUpsideDown and portrait.
    return top ? top->shouldAutorotate() : true;
}

int ScreenStack::supportedInterfaceOrientations() const
{
    const ViewController *top = topViewController();
    return top ? top->supportedInterfaceOrientations() : InterfaceOrientationMask::allButUpsideDown;
}

InterfaceOrientation ScreenStack::preferredInterfaceOrientationForPresentation() const
{
    const ViewController *top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation() : InterfaceOrientation::portrait;
}

void ScreenStack::restack()
{
    if (!m_view)
        return;
    QList<ViewController *> stack;
    for (ViewController *next = m_root; next; next = next->presentedViewController())
        stack.append(next);

    // The stack shows for a real root, or for a host-content root only while it presents a screen.
    const bool showing = m_root && (!m_rootIsHostContent || m_root->presentedViewController());
    if (showing && !m_showing) {
        // The host's widget with the focus gets it back when the screens have gone.
        QWidget *focus = QApplication::focusWidget();
        // The focus is recorded only on the hidden-to-shown change, and only if it is a host
        // widget outside the stack's view.
        const bool hosts = focus && m_host && focus->window() == m_host->window() && !m_view->isAncestorOf(focus);
        m_hostFocus = hosts ? focus : nullptr;
    }
    const bool wasShowing = std::exchange(m_showing, showing);
    m_view->setVisible(showing);
    if (showing)
        m_view->raise();

    // From the top down: a full-screen screen that is in place hides everything below it; of a
    // chain on its way out only the top one is still seen.
    bool covered = false;
    // Going top down, for [root, A full screen in place, B] both B and A show and the root is
    // hidden. Index 0 never covers what lies beneath it.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        ViewController *controller = stack.at(i);
        QWidget *view = controller->viewIfLoaded();
        if (!view)
            continue;
        if (view->parentWidget() != m_view)
            view->setParent(m_view);
        // A view in a transition keeps its own geometry, presumably while it animates.
        if (!controller->m_transition)
            view->setGeometry(m_view->rect());
        const bool leavingBelowTop = controller->m_beingDismissed && i != stack.size() - 1;
        view->setVisible(!covered && !leavingBelowTop);
        const bool inPlace = i > 0 && !controller->m_appearing && !controller->m_beingDismissed;
        if (inPlace && controller->modalPresentationStyle() == ModalPresentationStyle::fullScreen)
            covered = true;
    }
    // Raising bottom to top leaves the top screen's view topmost.
    for (ViewController *controller : stack) {
        if (QWidget *view = controller->viewIfLoaded())
            view->raise();
    }
    // When the stack hides, the focus goes back to the recorded host widget if it can still take
    // it.
    if (wasShowing && !showing && m_hostFocus && m_hostFocus->isVisible() && m_hostFocus->isEnabled())
        m_hostFocus->setFocus(Qt::OtherFocusReason);
    emit restacked();
}

} // namespace kelvo
