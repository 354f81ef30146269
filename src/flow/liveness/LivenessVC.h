// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/liveness/LivenessContracts.h"
#include "ui/base/MainVC.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace kelvo {

class MeidaUploading;

// The liveness screen: once loaded it asks for the server's verdict on the clip, with a waiting
// panel, then shows a success dialog (on to identification) or an error dialog (back to the
// recorder, through failerCallback).
class LivenessVC final : public MainVC, public LivenessPTV {
    Q_OBJECT
public:
    explicit LivenessVC(QObject *parent = nullptr);
    QString accessibleTitleKey() const override { return QStringLiteral("VIDEO_IS_CHECKING"); }
    ~LivenessVC() override;

    std::shared_ptr<LivenessVTP> viewToPresnter;
    // Runs once the error dialog has closed this screen: the recorder lets the user record again.
    std::function<void()> failerCallback;

    // The waiting panel (tag 2000), created hidden on first use and anchored over the screen.
    MeidaUploading *loadingContainerVw();

    void show(const Error &error) override;
    void showNetworkConnectionError() override;
    void stopLoading() override;
    void startLoading() override;
    void showSuccess() override;
    void backToApp(const Error &error) override;
    using MainVC::backToApp;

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
