// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/identify/IdentifyContracts.h"
#include "ui/base/MainVC.h"

#include <QPointer>

#include <memory>

namespace kelvo {

class MeidaUploading;

// The identify screen: once loaded it asks the server to identify the user, with a waiting
// panel, and ends the run from its success or error dialog.
class IdentifyVC final : public MainVC, public IdentifyPTV {
    Q_OBJECT
public:
    explicit IdentifyVC(QObject *parent = nullptr);
    QString accessibleTitleKey() const override { return QStringLiteral("EVALUATING_FACE"); }
    ~IdentifyVC() override;

    std::shared_ptr<IdentifyVTP> viewToPresnter;

    // The waiting panel (tag 2000), created hidden on first use and anchored over the screen.
    MeidaUploading *loadingContainerVw();

    void show(const Error &error) override;
    void showNetworkConnectionError() override;
    void stopLoading() override;
    void startLoading() override;
    void showSuccess() override;

    // Portrait only, no autorotation (as every flow screen).
    bool shouldAutorotate() const override { return false; }
    int supportedInterfaceOrientations() const override { return InterfaceOrientationMask::portrait; }

    // The panel's fades, in seconds.
    static constexpr double showDuration = 3.0;
    static constexpr double hideDuration = 1.0;

protected:
    void awakeFromForm() override;
    void viewDidLoad() override;

private:
    QPointer<MeidaUploading> m_loadingContainerVw;
};

} // namespace kelvo
