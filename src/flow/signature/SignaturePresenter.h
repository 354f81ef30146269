// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/signature/SignatureContracts.h"

#include <QObject>
#include <QPointer>

namespace kelvo {

class SignaturePresenter final : public SignatureVTP, public SignatureITP {
public:
    SignaturePresenter() = default;

    SignaturePTV *view() const override;
    void setView(SignaturePTV *view) override;
    std::shared_ptr<SignaturePTI> interactor() const override { return m_interactor; }
    void setInteractor(std::shared_ptr<SignaturePTI> interactor) override { m_interactor = std::move(interactor); }
    std::shared_ptr<SignaturePTR> router() const override { return m_router; }
    void setRouter(std::shared_ptr<SignaturePTR> router) override { m_router = std::move(router); }

    void confirm() override;
    void send(const QByteArray &data) override;

    void gotoNextStep() override;
    void failed(const Error &error) override;

private:
    // The view is a screen (a QObject): held weakly through its object.
    SignaturePTV *m_view = nullptr;
    QPointer<QObject> m_viewObject;
    std::shared_ptr<SignaturePTI> m_interactor;
    std::shared_ptr<SignaturePTR> m_router;
};

} // namespace kelvo
