// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/Orientation.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace kelvo {

class ViewController;

// The screen stack of a host's top-level widget (its window): its root screen fills the host
// widget; the screens presented above the root pile up over it.
//
// While an SDK screen shows, the keyboard belongs to the top one: Tab and Shift+Tab go round its
// controls only (never those of the screens beneath it, nor the host's own widgets), a focus that
// strays outside (a focused control hidden or disabled, a host's call) is brought back, and
// Escape presses the screen's escapeButton(). When the last screen has gone, the focus returns to
// the host's widget that had it before.
class ScreenStack : public QObject {
    Q_OBJECT
public:
    // Attaches a screen stack to the host's own widget (usually its top-level window) and returns it;
    // the stack lives as long as `host`. Without `root`, the root is an empty, see-through
    // screen standing for the host's own content: the stack shows only while it presents one.
    static ScreenStack *attach(QWidget *host, ViewController *root = nullptr);

    explicit ScreenStack(QWidget *host);
    ~ScreenStack() override;

    ViewController *rootViewController() const { return m_root; }
    // Takes ownership; the previous root and everything it presents are deleted. nullptr leaves
    // the stack without a root.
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

    // The stack the user is looking at: the one in the active top-level window, else the one
    // attached last (nullptr when none is left).
    static ScreenStack *keyWindow();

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
