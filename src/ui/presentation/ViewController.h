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

class Window;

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
    Window *window() const;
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
    friend class Window;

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
    QPointer<Window> m_window; // set on the root screen only
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::fullScreen;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::coverVertical;
    bool m_beingDismissed = false;
    bool m_appearing = false;
    QList<std::function<void()>> m_dismissCompletions;
    QPointer<QPropertyAnimation> m_transition;
    std::function<void()> m_transitionDone;
};

// A window: the host's top-level widget seen as a screen stack. Its root screen fills the host
// widget; the screens presented above the root pile up over it.
//
// While an SDK screen shows, the keyboard belongs to the top one: Tab and Shift+Tab go round its
// controls only (never those of the screens beneath it, nor the host's own widgets), a focus that
// strays outside (a focused control hidden or disabled, a host's call) is brought back, and
// Escape presses the screen's escapeButton(). When the last screen has gone, the focus returns to
// the host's widget that had it before.
class Window : public QObject {
    Q_OBJECT
public:
    // Attaches a window to the host's own widget (usually its top-level window) and returns it;
    // the window lives as long as `host`. Without `root`, the root is an empty, see-through
    // screen standing for the host's own content: the window shows only while it presents one.
    static Window *attach(QWidget *host, ViewController *root = nullptr);

    explicit Window(QWidget *host);
    ~Window() override;

    ViewController *rootViewController() const { return m_root; }
    // Takes ownership; the previous root and everything it presents are deleted. nullptr leaves
    // the window without a root.
    void setRootViewController(ViewController *root);

    // The widget the screens' views live in (a child of the host covering it).
    QWidget *view() const { return m_view; }
    QWidget *host() const { return m_host; }
    // The screen on top: the last one presented above the root, or the root.
    ViewController *topViewController() const;

    // The top screen's orientation answers, for hosts on devices that rotate.
    bool shouldAutorotate() const;
    int supportedInterfaceOrientations() const;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const;

    // Places every screen's view and shows those that should be seen.
    void restack();

    // The screen that holds the keyboard: the top one that is not leaving, unless that is the
    // stand-in for the host's own content; nullptr when none.
    ViewController *focusScreen() const;

    // The window the user is looking at: the one in the active top-level window, else the one
    // attached last (nullptr when none is left).
    static Window *keyWindow();

signals:
    // The screens were placed again: one may have been presented or dismissed.
    void restacked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tab, Shift+Tab and Escape while a screen holds the keyboard; true when taken.
    bool takeKey(QWidget *receiver, QKeyEvent *event);
    void keepFocusInScreen(QWidget *now);

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_view;
    QPointer<ViewController> m_root;
    bool m_rootIsHostContent = false;
    bool m_showing = false;
    QPointer<QWidget> m_hostFocus; // the host's widget that had the focus as the screens came
};

} // namespace kelvo
