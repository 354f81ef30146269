// SPDX-License-Identifier: Apache-2.0
#pragma once

class QAbstractButton;
class QWidget;

namespace kelvo {

// Where the keyboard may go while a screen is on top: its view and what lies in it, less what an
// overlay laid over the view covers. An overlay (a dialog) is a child of a screen's view that
// takes the keyboard while it shows: of the view's children only the overlay and those raised
// above it (the close button, kept on top) stay within reach. The window keeps the focus in the
// top screen's scope (see ScreenStack).
class FocusScope {
public:
    // Marks `overlay`, a child of a screen's view, as one that takes the keyboard while it shows,
    // and `escapeButton` inside it as the button that Escape presses meanwhile.
    static void markOverlay(QWidget *overlay, QAbstractButton *escapeButton);
    // The topmost overlay of `view` that shows, or nullptr.
    static QWidget *overlay(const QWidget *view);
    // The button Escape presses while `overlay` shows, or nullptr.
    static QAbstractButton *escapeButton(const QWidget *overlay);

    // Whether `widget` is within reach on the screen whose view is `view` (the view included).
    static bool contains(const QWidget *view, const QWidget *widget);
    // Whether Tab stops at `widget`: shown, enabled, taking Tab focus, and no proxy's stand-in.
    static bool takesTab(const QWidget *widget);

    // Where Tab (`forward`) or Shift+Tab goes from `from` in the focus chain, round and round
    // within the scope of `view`; `from` may lie outside it (then Tab enters the scope). nullptr
    // when nothing in the scope takes Tab.
    static QWidget *next(QWidget *view, QWidget *from, bool forward);
    // The control that takes the focus as a screen appears: the first in the focus chain, one
    // marked "kelvoLastFocus" (the way out) only when there is no other. nullptr when none.
    static QWidget *first(QWidget *view);
};

} // namespace kelvo
