// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/controls/Button.h"
#include "ui/presentation/ViewController.h"

namespace kelvo {

// The base of the flow's screens: a close button that leaves the flow ("< back to the app >",
// kept above the screen's content) and portrait only.
class MainVC : public ViewController {
    Q_OBJECT
public:
    explicit MainVC(QObject *parent = nullptr);

    // Created on first use.
    Button *closeBtn();

    // Closes every SDK screen at once, then tells the host the user cancelled.
    void backToApp();

    // Escape is the close button; while a dialog lies over the screen, the dialog's button.
    QAbstractButton *escapeButton() override;

    bool shouldAutorotate() const override { return false; }
    int supportedInterfaceOrientations() const override { return InterfaceOrientationMask::portrait; }
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override
    {
        return InterfaceOrientation::portrait;
    }

protected:
    void viewWillAppear(bool animated) override;

private:
    QPointer<Button> m_closeBtn;
};

} // namespace kelvo
