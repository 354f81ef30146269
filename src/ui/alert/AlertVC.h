// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/alert/Style.h"
#include "ui/base/MainVC.h"
#include "ui/controls/CustomButton.h"

#include <QList>
#include <QPointer>

#include <optional>

namespace kelvo {

class CardView;
class ImageView;
class StackView;
class SubtitleLabel;
class TextLabel;

// A modal alert card: an icon, a title, a message and one button per action, in the order the
// actions were added. Actions must be added before the alert is shown; later ones get no
// button. A button closes the alert and then runs its action's handler, when the action's
// context is still there. Escape presses the alert's button when it has one only (as a message
// box with one button does); otherwise it is the close button.
class AlertVC : public MainVC {
    Q_OBJECT
public:
    AlertVC(const QString &title, const QString &message, const std::optional<Style> &preferredStyle);

    std::optional<QString> caption;
    std::optional<QString> message;
    std::optional<Style> style;
    QList<AlertAction> actions;

    QPointer<StackView> stackVw;
    QPointer<CardView> cntView;
    QPointer<SubtitleLabel> titleLbl;
    QPointer<TextLabel> msgLbl;
    QPointer<ImageView> icon;

    void add(const AlertAction &action);

    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }
    QAbstractButton *escapeButton() override;

protected:
    void loadView() override;
    void awakeFromForm() override;
    void viewDidLoad() override;
};

// The button of one alert action.
class AlertActionButton : public CustomButton {
    Q_OBJECT
public:
    AlertActionButton(ViewController *parent, const AlertAction &action);

    std::optional<AlertAction> action;
    QPointer<ViewController> parentVC;

    // The tap: the alert dismisses itself (animated), then the handler runs (if its context is
    // still there). Taps after the first, while the alert is leaving, do nothing.
    void touced();
};

} // namespace kelvo
