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
#include "ui/presentation/ScreenStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>

namespace kelvo {

namespace {

// The dynamic property every view set through setView() carries, pointing back at its screen;
// owning() reads it back.
const char *const screenProperty = "kelvoScreen";

// One slide length shared by every screen, kept in a function-local static;
// setTransitionDuration() clamps it at zero, and zero makes every slide jump straight to its end.
int &slideDuration()
{
    static int milliseconds = 250;
    return milliseconds;
}

// Posts instead of calling, so completions never run inside present() or dismiss(); an empty
// function is dropped.
void runLater(std::function<void()> completion)
{
    if (completion)
        MainQueue::post(std::move(completion));
}

// Used only in refusal lines; a null controller reads as "nothing".
QString describe(const ViewController *controller)
{
    return controller ? typeName(controller->metaObject()->className()) : QStringLiteral("nothing");
}

} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

// Stops a slide still running so that it no longer moves a view that is about to go.
ViewController::~ViewController()
{
    if (m_transition)
        m_transition->stop();
    // What this screen presents goes first (it is a child object and would go anyway).
    delete m_presented.data();
    // The view goes with its screen; m_view is a QPointer, so a view already deleted elsewhere is
    // null here and the delete does nothing.
    delete m_view.data();
}

// Builds the view lazily on the first call: loadView(), then an empty widget as fallback, the
// Appearance layout direction if one is set, and then awakeFromForm(), viewDidLoad() and the
// accessibility setup, in that order. m_view is already set while these hooks run, so calling
// view() from one of them returns the same widget without building it again.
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
    // Found by object name; it may be null, in which case the screen is named through
    // accessibleTitleKey() instead.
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
    // Without a form of that name m_view stays null, and view() falls back to an empty widget.
    if (InterfaceFile::exists(formName()))
        setView(InterfaceFile::load(formName()));
}

// Setting the same view again does nothing. The resize filter moves to the new view so that the
// layout hooks follow it.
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
    // qobject_cast yields null when the property is absent or holds an object that is not a
    // ViewController.
    return view ? qobject_cast<ViewController *>(view->property(screenProperty).value<QObject *>()) : nullptr;
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Each resize of the view calls both layout hooks in turn; the event is never consumed,
    // because the base filter's answer is returned.
    if (watched == m_view && event->type() == QEvent::Resize) {
        viewWillLayoutSubviews();
        viewDidLayoutSubviews();
    }
    return QObject::eventFilter(watched, event);
}

// Only the root carries m_window, so the walk climbs the presenting links up to the root; a screen
// in no stack returns its own, normally null, m_window.
ScreenStack *ViewController::window() const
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

// Negative lengths become 0: for example, -100 gives 0, and slides then jump.
void ViewController::setTransitionDuration(int milliseconds)
{
    slideDuration() = std::max(0, milliseconds);
}

// The screens above this one, nearest first: for A presenting B presenting C, A's chain is [B, C].
QList<ViewController *> ViewController::presentedChain() const
{
    QList<ViewController *> chain;
    for (ViewController *next = m_presented; next; next = next->m_presented)
        chain.append(next);
    return chain;
}

void ViewController::present(ViewController *controller, bool animated, std::function<void()> completion)
{
    ScreenStack *window = this->window();
    QString refusal;
    // The checks run in order and the first that applies gives the refusal line.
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
        // Only an orphan is deleted: a controller with a parent or a place in some stack is left
        // untouched.
        if (controller && controller != this && !controller->parent() && !controller->m_presenting
            && !controller->m_window)
            controller->deleteLater();
        return;
    }

    // Parenting to the presenter makes the presented screen go with it.
    controller->setParent(this);
    m_presented = controller;
    controller->m_presenting = this;
    controller->m_beingDismissed = false;
    // Stays true until the arrival slide has ended.
    controller->m_appearing = true;

    // Loads the view if needed, so the load hooks run before viewWillAppear().
    QWidget *view = controller->view();
    QWidget *container = window->view();
    view->setParent(container);
    view->setGeometry(container->rect());
    controller->viewWillAppear(animated);
    controller->prepareForAssistiveTechnology();
    // Restacked before the slide so the new view is already placed and shown while it moves.
    window->restack();

    // The start point is just below the container's bottom edge: with a height of 800 it slides
    // from (0, 800) to (0, 0).
    const QPoint below(0, container->height());
    QPointer<ViewController> guard(controller);
    controller->slide(view, below, QPoint(0, 0), animated, [guard, animated, completion = std::move(completion)] {
        // When the controller was deleted before its slide ended, nothing more runs and the
        // completion is dropped.
        if (!guard)
            return;
        guard->m_appearing = false;
        guard->viewDidAppear(animated);
        // Restacked again now that m_appearing is false, so the screens are placed as for a screen
        // that has arrived.
        if (ScreenStack *window = guard->window())
            window->restack();
        guard->focusFirstControl();
        runLater(completion);
    });
}

void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    // A screen that presents something dismisses everything above itself; one that presents
    // nothing asks its presenter, which dismisses it and everything above it. With neither, only
    // the completion is posted.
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
    // A second dismiss during the slide out only queues its completion; every queued completion is
    // posted when the first dismissal ends.
    if (first->m_beingDismissed) {
        // Already on its way out: report when it is gone.
        if (completion)
            m_dismissCompletions.append(std::move(completion));
        return;
    }
    if (completion)
        m_dismissCompletions.append(std::move(completion));

    for (ViewController *controller : chain) {
        // Ends any arrival slide still running, at its end position and with its own completion,
        // before the screen is marked as leaving.
        controller->finishTransition();
        controller->m_beingDismissed = true;
        controller->viewWillDisappear(animated);
    }
    // Only a fullScreen first screen covered this one, so only then does this screen get its
    // appear hooks.
    const bool coveredThis = first->modalPresentationStyle() == ModalPresentationStyle::fullScreen;
    if (coveredThis)
        viewWillAppear(animated);
    if (ScreenStack *window = this->window())
        window->restack();

    // Only the top view slides out; the views between are hidden when the slide ends.
    ViewController *top = chain.last();
    QWidget *topView = top->view();
    // The slide ends just below the container's bottom edge, or below the view's own height when
    // it has no parent.
    const QPoint gone(0, topView->parentWidget() ? topView->parentWidget()->height() : topView->height());
    QPointer<ViewController> self(this);
    QList<QPointer<ViewController>> leaving;
    // Kept as QPointers so that screens deleted during the slide are skipped.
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
        // Only the first leaving screen is unlinked and deleted; the others are its descendants
        // through present()'s parenting and go with it.
        ViewController *first = leaving.first();
        self->m_presented = nullptr;
        if (first) {
            first->m_presenting = nullptr;
            first->setParent(nullptr);
            first->deleteLater();
        }
        if (coveredThis)
            self->viewDidAppear(animated);
        if (ScreenStack *window = self->window())
            window->restack();
        self->focusFirstControl();
        // The list is emptied before the completions are posted, so any completion queued after
        // this point starts a fresh list.
        const auto completions = std::exchange(self->m_dismissCompletions, {});
        for (const auto &completion : completions)
            runLater(completion);
    });
}

void ViewController::slide(QWidget *view, QPoint from, QPoint to, bool animated, std::function<void()> done)
{
    // Any earlier slide of this screen ends first. Without animation, or with a length of 0, the
    // view jumps and done runs synchronously.
    finishTransition();
    if (!animated || slideDuration() == 0) {
        view->move(to);
        done();
        return;
    }
    view->move(from);
    // Parented to this screen and deleted when stopped; m_transition, a QPointer, then reads null.
    auto *animation = new QPropertyAnimation(view, "pos", this);
    animation->setDuration(slideDuration());
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    m_transition = animation;
    m_transitionDone = std::move(done);
    // The finished signal goes through finishTransition(), so done runs once whether the slide
    // ends on its own or is cut short.
    connect(animation, &QPropertyAnimation::finished, this, [this] { finishTransition(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewController::focusFirstControl()
{
    QWidget *view = m_view;
    // Nothing happens when the view is not loaded or not visible, or when the focus is already
    // inside it.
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
    // Both members are cleared before acting, so a done that starts another slide or calls
    // finishTransition() again finds no stale state.
    QPointer<QPropertyAnimation> animation = std::exchange(m_transition, nullptr);
    auto done = std::exchange(m_transitionDone, nullptr);
    if (animation) {
        if (QWidget *view = qobject_cast<QWidget *>(animation->targetObject()))
            view->move(animation->endValue().toPoint());
        // Disconnected before stop() so that the finished signal cannot call finishTransition() a
        // second time.
        animation->disconnect(this);
        animation->stop();
    }
    if (done)
        done();
}

} // namespace kelvo
