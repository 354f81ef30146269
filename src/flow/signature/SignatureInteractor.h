// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/signature/SignatureContracts.h"

#include <memory>

namespace kelvo {

class SignatureService;

class SignatureInteractor final : public SignaturePTI, public std::enable_shared_from_this<SignatureInteractor> {
public:
    explicit SignatureInteractor(std::weak_ptr<SignatureITP> presenter);
    ~SignatureInteractor() override;

    std::weak_ptr<SignatureITP> presenter() const override { return m_presenter; }
    void setPresenter(std::weak_ptr<SignatureITP> presenter) override { m_presenter = std::move(presenter); }

    // Uploads the photo; status 200 moves on, anything else is a failure with the server's text.
    void signature(const QByteArray &data) override;

    // Built on first use with the normal time-outs of the stored configuration.
    SignatureService &service();

private:
    std::weak_ptr<SignatureITP> m_presenter;
    std::unique_ptr<SignatureService> m_service;
};

} // namespace kelvo
