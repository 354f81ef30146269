// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace kelvo {

// What assistive technology (a screen reader over AT-SPI) is told about the SDK's screens, in
// one place. Object names are for scripts and tests; a person hears what a sighted person reads:
//  - buttons and labels are named by their visible text, read live (so a new title or a language
//    switch is heard at once);
//  - a screen, dialog or alert is named by its title label, with its role (dialogs and alerts are
//    announced when they appear);
//  - a control or image without text (an icon button, a meaningful picture) is named from a
//    string-table key, in the current language;
//  - pictures that only decorate are left out of what is announced.
class Accessibility {
public:
    // Installs the interfaces below with Qt's accessibility; once, before any screen shows.
    static void install();

    // Names `container` (a screen's view, a dialog, a panel) by the text of `title` (read live;
    // `fallbackKey`'s text when there is no title or it is empty) and gives it `role`.
    static void describeContainer(QWidget *container, QAccessible::Role role, QLabel *title,
                                  const QString &fallbackKey = QString());
    // A control or picture without text of its own (or whose text is only a sign, as the close
    // button's arrows): named by `key`'s text in the current language. A button keeps its
    // button role.
    static void nameByKey(QWidget *widget, const QString &key);
    // A picture that only decorates: not announced.
    static void markDecorative(QWidget *widget);

    // Walks the widgets under `root` once they are built: an accessible name that is merely the
    // object name is dropped (the visible text names the widget), and pictures that no key names
    // are marked decorative.
    static void review(QWidget *root);

    // Says `text` to assistive technology now (a status line, an outcome, a countdown): an
    // announcement label under `context`, invisible on screen, whose name changes.
    static void announce(QWidget *context, const QString &text);
};

} // namespace kelvo
