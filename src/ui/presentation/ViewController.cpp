// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/ViewController.h"

#include "core/Log.h"
#include "core/MainQueue.h"
#include "ui/forms/InterfaceFile.h"
#include "ui/presentation/Accessibility.h"
#include "ui/presentation/Anchor.h"
#include "ui/presentation/Appearance.h"
#include "ui/presentation/FocusScope.h"
#include "ui/presentation/LanguageSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>

namespace kelvo {

namespace {

const char *const screenProperty = "kelvoScreen";

QList<QPointer<Window>> &attachedWindows()
{
    static QList<QPointer<Window>> windows;
    return windows;
}

int &slideDuration()
{
    static int milliseconds = 250;
    return milliseconds;
}

void runLater(std::function<void()> completion)
{
    if (completion)
        MainQueue::post(std::move(completion));
}

QString describe(const ViewController *controller)
{
    return controller ? typeName(controller->metaObject()->className()) : QStringLiteral("nothing");
}

} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController()
{
    if (m_transition)
        m_transition->stop();
    // What this screen presents goes first (it is a child object and would go anyway).
    delete m_presented.data();
    delete m_view.data();
}

QWidget *ViewController::view()
{
    if (!m_view) {
        loadView();
        if (!m_view)
            setView(new QWidget);
        if (const auto direction = Appearance::shared().semanticContentAttribute)
            m_view->setLayoutDirection(*direction);
        awakeFromForm();
        viewDidLoad();
        prepareForAssistiveTechnology();
    }
    return m_view;
}

// Names the screen by its title and its controls by what they show (see Accessibility).
void ViewController::prepareForAssistiveTechnology()
{
    if (!m_view)
        return;
    auto *title = m_view->findChild<QLabel *>(QStringLiteral("titleLbl"));
    Accessibility::describeContainer(m_view, accessibleRole(), title, accessibleTitleKey());
    Accessibility::review(m_view);
}

QString ViewController::formName() const
{
    return typeName(metaObject()->className());
}

void ViewController::loadView()
{
    if (InterfaceFile::exists(formName()))
        setView(InterfaceFile::load(formName()));
}

void ViewController::setView(QWidget *view)
{
    if (m_view == view)
        return;
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view) {
        m_view->installEventFilter(this);
        m_view->setProperty(screenProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    }
}

QAbstractButton *ViewController::escapeButton()
{
    return FocusScope::escapeButton(FocusScope::overlay(m_view));
}

ViewController *ViewController::owning(const QWidget *view)
{
    return view ? qobject_cast<ViewController *>(view->property(screenProperty).value<QObject *>()) : nullptr;
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize) {
        viewWillLayoutSubviews();
        viewDidLayoutSubviews();
    }
    return QObject::eventFilter(watched, event);
}

Window *ViewController::window() const
{
    const ViewController *root = this;
    while (root->m_presenting)
        root = root->m_presenting;
    return root->m_window;
}

int ViewController::transitionDuration()
{
    return slideDuration();
}

void ViewController::setTransitionDuration(int milliseconds)
{
    slideDuration() = std::max(0, milliseconds);
}

QList<ViewController *> ViewController::presentedChain() const
{
    QList<ViewController *> chain;
    for (ViewController *next = m_presented; next; next = next->m_presented)
        chain.append(next);
    return chain;
}

void ViewController::present(ViewController *controller, bool animated, std::function<void()> completion)
{
    Window *window = this->window();
    QString refusal;
    if (!controller || controller == this)
        refusal = QStringLiteral("Attempt to present %1 on %2").arg(describe(controller), describe(this));
    else if (!window || !window->view())
        refusal = QStringLiteral("Attempt to present %1 on %2 whose view is not in the window hierarchy")
                      .arg(describe(controller), describe(this));
    else if (m_presented)
        refusal = QStringLiteral("Attempt to present %1 on %2 which is already presenting %3")
                      .arg(describe(controller), describe(this), describe(m_presented));
    else if (controller->m_presenting || controller->m_window)
        refusal = QStringLiteral("Attempt to present %1 which is already presented").arg(describe(controller));
    if (!refusal.isEmpty()) {
        consoleLine(refusal);
        if (controller && controller != this && !controller->parent() && !controller->m_presenting
            && !controller->m_window)
            controller->deleteLater();
        return;
    }

    controller->setParent(this);
    m_presented = controller;
    controller->m_presenting = this;
    controller->m_beingDismissed = false;
    controller->m_appearing = true;

    QWidget *view = controller->view();
    QWidget *container = window->view();
    view->setParent(container);
    view->setGeometry(container->rect());
    controller->viewWillAppear(animated);
    controller->prepareForAssistiveTechnology();
    window->restack();

    const QPoint below(0, container->height());
    QPointer<ViewController> guard(controller);
    controller->slide(view, below, QPoint(0, 0), animated, [guard, animated, completion = std::move(completion)] {
        if (!guard)
            return;
        guard->m_appearing = false;
        guard->viewDidAppear(animated);
        if (Window *window = guard->window())
            window->restack();
        guard->focusFirstControl();
        runLater(completion);
    });
}

void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    ViewController *target = m_presented ? this : m_presenting.data();
    if (!target) {
        runLater(std::move(completion));
        return;
    }
    target->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    const QList<ViewController *> chain = presentedChain();
    if (chain.isEmpty()) {
        runLater(std::move(completion));
        return;
    }
    ViewController *first = chain.first();
    if (first->m_beingDismissed) {
        // Already on its way out: report when it is gone.
        if (completion)
            m_dismissCompletions.append(std::move(completion));
        return;
    }
    if (completion)
        m_dismissCompletions.append(std::move(completion));

    for (ViewController *controller : chain) {
        controller->finishTransition();
        controller->m_beingDismissed = true;
        controller->viewWillDisappear(animated);
    }
    const bool coveredThis = first->modalPresentationStyle() == ModalPresentationStyle::fullScreen;
    if (coveredThis)
        viewWillAppear(animated);
    if (Window *window = this->window())
        window->restack();

    ViewController *top = chain.last();
    QWidget *topView = top->view();
    const QPoint gone(0, topView->parentWidget() ? topView->parentWidget()->height() : topView->height());
    QPointer<ViewController> self(this);
    QList<QPointer<ViewController>> leaving;
    for (ViewController *controller : chain)
        leaving.append(controller);
    top->slide(topView, topView->pos(), gone, animated, [self, leaving, animated, coveredThis] {
        for (const auto &controller : leaving) {
            if (!controller)
                continue;
            if (QWidget *view = controller->viewIfLoaded())
                view->hide();
            controller->viewDidDisappear(animated);
        }
        if (!self)
            return;
        ViewController *first = leaving.first();
        self->m_presented = nullptr;
        if (first) {
            first->m_presenting = nullptr;
            first->setParent(nullptr);
            first->deleteLater();
        }
        if (coveredThis)
            self->viewDidAppear(animated);
        if (Window *window = self->window())
            window->restack();
        self->focusFirstControl();
        const auto completions = std::exchange(self->m_dismissCompletions, {});
        for (const auto &completion : completions)
            runLater(completion);
    });
}

void ViewController::slide(QWidget *view, QPoint from, QPoint to, bool animated, std::function<void()> done)
{
    finishTransition();
    if (!animated || slideDuration() == 0) {
        view->move(to);
        done();
        return;
    }
    view->move(from);
    auto *animation = new QPropertyAnimation(view, "pos", this);
    animation->setDuration(slideDuration());
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    m_transition = animation;
    m_transitionDone = std::move(done);
    connect(animation, &QPropertyAnimation::finished, this, [this] { finishTransition(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewController::focusFirstControl()
{
    QWidget *view = m_view;
    if (!view || !view->isVisible() || FocusScope::contains(view, QApplication::focusWidget()))
        return;
    if (QWidget *target = FocusScope::first(view))
        target->setFocus(Qt::TabFocusReason);
}

// Ends a running slide at once (at its end position) and runs what follows it.
void ViewController::finishTransition()
{
    if (!m_transition && !m_transitionDone)
        return;
    QPointer<QPropertyAnimation> animation = std::exchange(m_transition, nullptr);
    auto done = std::exchange(m_transitionDone, nullptr);
    if (animation) {
        if (QWidget *view = qobject_cast<QWidget *>(animation->targetObject()))
            view->move(animation->endValue().toPoint());
        animation->disconnect(this);
        animation->stop();
    }
    if (done)
        done();
}

// Window

Window *Window::attach(QWidget *host, ViewController *root)
{
    installLanguageSwitch();
    auto *window = new Window(host);
    attachedWindows().removeAll(nullptr);
    attachedWindows().append(window);
    if (root) {
        window->setRootViewController(root);
    } else {
        auto *hostContent = new ViewController;
        QWidget *view = hostContent->view();
        view->setAutoFillBackground(false);
        window->setRootViewController(hostContent);
        window->m_rootIsHostContent = true;
        window->restack();
    }
    return window;
}

Window::Window(QWidget *host) : QObject(host), m_host(host)
{
    auto *view = new QWidget(host);
    view->setObjectName(QStringLiteral("kelvoWindow"));
    anchor(view, host, AnchorPlacement::Edges);
    view->installEventFilter(this);
    m_view = view;
    // The keys reach the focused widget, wherever it is: they are looked at on their way.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInScreen(now); });
    restack();
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_view)
            restack();
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (watched->isWidgetType() && takeKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

ViewController *Window::focusScreen() const
{
    if (!m_showing)
        return nullptr;
    QList<ViewController *> stack;
    for (ViewController *next = m_root; next; next = next->presentedViewController())
        stack.append(next);
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        ViewController *controller = stack.at(i);
        if (controller->isBeingDismissed())
            continue;
        return i == 0 && m_rootIsHostContent ? nullptr : controller;
    }
    return nullptr;
}

bool Window::takeKey(QWidget *receiver, QKeyEvent *event)
{
    if (!m_host || receiver->window() != m_host->window())
        return false;
    ViewController *screen = focusScreen();
    QWidget *view = screen ? screen->viewIfLoaded() : nullptr;
    if (!view)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;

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
    if (!tab || event->type() != QEvent::KeyPress || (modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
    QWidget *from = QApplication::focusWidget();
    if (!from || from->window() != receiver->window())
        from = receiver;
    if (QWidget *next = FocusScope::next(view, from, forward))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    event->accept();
    return true;
}

void Window::keepFocusInScreen(QWidget *now)
{
    if (!now || !m_host || now->window() != m_host->window())
        return;
    ViewController *screen = focusScreen();
    QWidget *view = screen ? screen->viewIfLoaded() : nullptr;
    if (!view || !view->isVisible() || FocusScope::contains(view, now))
        return;
    // Nothing there takes Tab (every control off for now): the view itself keeps the keys, so
    // that Escape still works.
    QWidget *target = FocusScope::first(view);
    (target ? target : view)->setFocus(Qt::OtherFocusReason);
}

Window::~Window()
{
    delete m_root.data();
    delete m_view.data();
}

void Window::setRootViewController(ViewController *root)
{
    if (root == m_root)
        return;
    if (m_root) {
        m_root->m_window = nullptr;
        delete m_root.data();
    }
    m_root = root;
    m_rootIsHostContent = false;
    if (root) {
        root->setParent(this);
        root->m_window = this;
        QWidget *view = root->view();
        view->setParent(m_view);
        root->viewWillAppear(false);
        root->prepareForAssistiveTechnology();
        restack();
        root->viewDidAppear(false);
    }
    restack();
    if (root && !m_rootIsHostContent)
        root->focusFirstControl();
}

Window *Window::keyWindow()
{
    attachedWindows().removeAll(nullptr);
    const QWidget *active = QApplication::activeWindow();
    for (const QPointer<Window> &window : attachedWindows()) {
        if (active && window->host() && window->host()->window() == active)
            return window;
    }
    return attachedWindows().isEmpty() ? nullptr : attachedWindows().last().data();
}

ViewController *Window::topViewController() const
{
    ViewController *top = m_root;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

bool Window::shouldAutorotate() const
{
    const ViewController *top = topViewController();
    return top ? top->shouldAutorotate() : true;
}

int Window::supportedInterfaceOrientations() const
{
    const ViewController *top = topViewController();
    return top ? top->supportedInterfaceOrientations() : InterfaceOrientationMask::allButUpsideDown;
}

InterfaceOrientation Window::preferredInterfaceOrientationForPresentation() const
{
    const ViewController *top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation() : InterfaceOrientation::portrait;
}

void Window::restack()
{
    if (!m_view)
        return;
    QList<ViewController *> stack;
    for (ViewController *next = m_root; next; next = next->presentedViewController())
        stack.append(next);

    const bool showing = m_root && (!m_rootIsHostContent || m_root->presentedViewController());
    if (showing && !m_showing) {
        // The host's widget with the focus gets it back when the screens have gone.
        QWidget *focus = QApplication::focusWidget();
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
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        ViewController *controller = stack.at(i);
        QWidget *view = controller->viewIfLoaded();
        if (!view)
            continue;
        if (view->parentWidget() != m_view)
            view->setParent(m_view);
        if (!controller->m_transition)
            view->setGeometry(m_view->rect());
        const bool leavingBelowTop = controller->m_beingDismissed && i != stack.size() - 1;
        view->setVisible(!covered && !leavingBelowTop);
        const bool inPlace = i > 0 && !controller->m_appearing && !controller->m_beingDismissed;
        if (inPlace && controller->modalPresentationStyle() == ModalPresentationStyle::fullScreen)
            covered = true;
    }
    for (ViewController *controller : stack) {
        if (QWidget *view = controller->viewIfLoaded())
            view->raise();
    }
    if (wasShowing && !showing && m_hostFocus && m_hostFocus->isVisible() && m_hostFocus->isEnabled())
        m_hostFocus->setFocus(Qt::OtherFocusReason);
    emit restacked();
}

} // namespace kelvo
