// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/signature/SignatureContracts.h"

namespace kelvo {

// View calls arrive through SignatureVTP and results through SignatureITP; the router and
// interactor are reached through the RoutedPresenter base.
class SignaturePresenter final : public flow::RoutedPresenter<SignatureVTP>, public SignatureITP {
public:
    SignaturePresenter() = default;

    void confirm() override;
    void send(const QByteArray &data) override;

    void gotoNextStep() override;
    void failed(const Error &error) override;
};

} // namespace kelvo
