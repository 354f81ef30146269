// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/liveness/LivenessContracts.h"

#include <QPointer>

namespace kelvo {

class LivenessPresenter final : public LivenessVTP, public LivenessITP {
public:
    LivenessPresenter() = default;

    LivenessPTV *view() const override;
    void setView(LivenessPTV *view) override;
    std::shared_ptr<LivenessPTI> interactor() const override { return m_interactor; }
    void setInteractor(std::shared_ptr<LivenessPTI> interactor) override { m_interactor = std::move(interactor); }
    std::shared_ptr<LivenessPTR> router() const override { return m_router; }
    void setRouter(std::shared_ptr<LivenessPTR> router) override { m_router = std::move(router); }

    void check() override;
    void identify() override;

    void checkIdentify() override;
    void failed(const Error &error) override;
    void backToApp(const Error &error) override;

private:
    // The view is a screen (a QObject): held weakly through its object.
    LivenessPTV *m_view = nullptr;
    QPointer<QObject> m_viewObject;
    std::shared_ptr<LivenessPTI> m_interactor;
    std::shared_ptr<LivenessPTR> m_router;
};

} // namespace kelvo
