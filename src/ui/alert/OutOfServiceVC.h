// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/controls/Button.h"
#include "ui/presentation/ViewController.h"

#include <QLabel>
#include <QPointer>

#include <optional>

namespace kelvo {

class CardView;
class SubtitleLabel;

// The screen shown when the server says the identity authority cannot be reached. Its one
// exit, the return button, closes every SDK screen and reports the failure to the host with
// the text the screen showed.
class OutOfServiceVC : public ViewController {
    Q_OBJECT
public:
    explicit OutOfServiceVC(const QString &title = QString(), const QString &text = QString());

    std::optional<QString> caption;
    std::optional<QString> message;

    QPointer<CardView> cntView;
    QPointer<Button> returnBtn;
    QPointer<QLabel> titleLbl;
    QPointer<SubtitleLabel> textLbl;

    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }
    // This screen has no close button: Escape is its return.
    QAbstractButton *escapeButton() override { return returnBtn; }

    void goBack();

protected:
    void loadView() override;
    void awakeFromForm() override;
};

} // namespace kelvo
