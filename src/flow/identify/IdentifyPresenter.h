// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/identify/IdentifyContracts.h"

#include <QPointer>

namespace kelvo {

class IdentifyPresenter final : public IdentifyVTP, public IdentifyITP {
public:
    IdentifyPresenter() = default;

    IdentifyPTV *view() const override;
    void setView(IdentifyPTV *view) override;
    std::shared_ptr<IdentifyPTI> interactor() const override { return m_interactor; }
    void setInteractor(std::shared_ptr<IdentifyPTI> interactor) override { m_interactor = std::move(interactor); }
    std::shared_ptr<IdentifyPTR> router() const override { return m_router; }
    void setRouter(std::shared_ptr<IdentifyPTR> router) override { m_router = std::move(router); }

    void identify() override;

    void success() override;
    void failed(const Error &error) override;

private:
    // The view is a screen (a QObject): held weakly through its object.
    IdentifyPTV *m_view = nullptr;
    QPointer<QObject> m_viewObject;
    std::shared_ptr<IdentifyPTI> m_interactor;
    std::shared_ptr<IdentifyPTR> m_router;
};

} // namespace kelvo
