// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/register/AuthenticatorContracts.h"
#include "ui/base/MainVC.h"

#include <kelvo/AuthenticatorDelegate.h>
#include <kelvo/UserInfo.h>

#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace kelvo {

class CardView;
class CustomButton;
class TitleLabel;

// The registration screen: a connecting card with a cancel button over the host's screen. Once
// loaded it switches the SDK to Persian and the light theme and registers the host's identity
// data; what follows is up to the presenter.
class AuthenticatorVC final : public MainVC, public AuthenticatorPTV {
    Q_OBJECT
public:
    explicit AuthenticatorVC(QObject *parent = nullptr);
    ~AuthenticatorVC() override;

    std::shared_ptr<AuthenticatorVTP> viewToPresnter;
    std::optional<UserInfo> userInfo;
    // The run's server address and the host's delegate, taken on when the screen is shown.
    QString serverPath;
    std::weak_ptr<AuthenticatorDelegate> delegate;
    // The settings the host set in code for this run (Settings::setHostValues()), taken on when
    // the screen is shown and let go once the run's screens have gone.
    QVariantMap hostValues;

    QPointer<TitleLabel> titleLbl;
    QPointer<CardView> loadingVw;
    QPointer<CustomButton> cencelBtn;

    void show(const Error &error) override;
    void showOutOfService(const Error &error) override;
    void showNetworkConnectionError() override;
    void stopLoading() override;
    void startLoading() override;

    // The cancel button: the screen leaves (animated), then the host hears of the cancellation.
    void cancel();

    // The length of the card's fade, in seconds.
    static constexpr double loadingAnimationDuration = 3.0;

protected:
    void awakeFromForm() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
};

} // namespace kelvo
