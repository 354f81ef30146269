// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/forms/InterfaceFile.h"
#include "ui/presentation/Orientation.h"

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QPropertyAnimation;

namespace kelvo {

class ScreenStack;

// How a presented screen covers the one that presents it (values as a mobile host knows them).
enum class ModalPresentationStyle {
    fullScreen = 0,         // covers the window; the screens below are hidden once it is in place
    overFullScreen = 5,     // covers the window; the screens below stay visible behind it
    overCurrentContext = 6, // covers the presenting screen; the screens below stay visible
};

// How a presented screen arrives and leaves.
enum class ModalTransitionStyle {
    coverVertical = 0, // slides up from the bottom edge, and back down when dismissed
};

// A screen: a view (loaded on first use, from the interface file named after the type when
// there is one) and the modal presentation stack. A screen owns the screen it presents; a
// dismissed screen is deleted once control returns to the event loop.
//
// Completions of present() and dismiss() run on the main queue after the transition, never
// inside the call.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    QWidget *viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return !m_view.isNull(); }
    void loadViewIfNeeded() { view(); }

    // The form this screen is built from: its type's name.
    virtual QString formName() const;

    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }

    // Presents `controller` above this screen and takes ownership of it. Refused (with a console
    // line, completion not called) when this screen is not in a window or already presents one,
    // or when `controller` is already presented. A refused screen that nothing owns (no parent,
    // not presented) is deleted once control returns to the event loop, as it would be had it
    // been shown and dismissed; one with a parent or a place in a stack is left as it was.
    void present(ViewController *controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this screen presents (everything above it); a screen that presents nothing
    // asks the screen that presented it to dismiss it. The completion always runs once, also when
    // there was nothing to dismiss.
    void dismiss(bool animated, std::function<void()> completion = {});

    ViewController *presentedViewController() const { return m_presented; }
    ViewController *presentingViewController() const { return m_presenting; }
    // The window the screen's view is in: its stack's root's window; nullptr when not in one.
    ScreenStack *window() const;
    bool isBeingDismissed() const { return m_beingDismissed; }

    // Orientation answers; the defaults allow every orientation but upside down.
    virtual bool shouldAutorotate() const { return true; }
    virtual int supportedInterfaceOrientations() const { return InterfaceOrientationMask::allButUpsideDown; }
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const
    {
        return InterfaceOrientation::portrait;
    }

    // How assistive technology sees the screen: its role (a screen, an alert), and the string-table
    // key that names it when it has no title label ("titleLbl") of its own.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Pane; }
    virtual QString accessibleTitleKey() const { return QString(); }

    // The button Escape presses while this screen is on top, or nullptr (the screen then leaves
    // Escape to shortcuts of its own). Here: the one of an overlay laid over the view (a dialog),
    // while it shows.
    virtual QAbstractButton *escapeButton();

    // The screen whose view `view` is, if any.
    static ViewController *owning(const QWidget *view);

    // The length of the slide of an animated transition (short, so that screens feel quick).
    static int transitionDuration();
    static void setTransitionDuration(int milliseconds);

protected:
    // Builds the view: the form named formName() when the build compiled one in, else an empty widget.
    virtual void loadView();
    // The view's form has been set up and its outlets are in place.
    virtual void awakeFromForm() {}
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    void setView(QWidget *view);
    // Builds the view from the compiled form `form` (a `Ui::` class): a screen with outlets
    // overrides loadView() with it, then takes its outlets from `form`'s members.
    template <typename Form>
    void loadForm(Form &form)
    {
        setView(InterfaceFile::load(form));
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ScreenStack;

    void dismissPresented(bool animated, std::function<void()> completion);
    void slide(QWidget *view, QPoint from, QPoint to, bool animated, std::function<void()> done);
    void finishTransition();
    void prepareForAssistiveTechnology();
    // Gives the keyboard focus to the first control of the view (FocusScope::first), unless the
    // focus is already within reach on it.
    void focusFirstControl();
    QList<ViewController *> presentedChain() const;

    QPointer<QWidget> m_view;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    QPointer<ScreenStack> m_window; // set on the root screen only
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::fullScreen;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::coverVertical;
    bool m_beingDismissed = false;
    bool m_appearing = false;
    QList<std::function<void()>> m_dismissCompletions;
    QPointer<QPropertyAnimation> m_transition;
    std::function<void()> m_transitionDone;
};

} // namespace kelvo
