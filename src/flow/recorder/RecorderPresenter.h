// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/recorder/RecorderContracts.h"

#include <QPointer>

namespace kelvo {

class RecorderPresenter final : public RecorderVTP, public RecorderITP {
public:
    RecorderPresenter() = default;

    RecorderPTV *view() const override;
    void setView(RecorderPTV *view) override;
    std::shared_ptr<RecorderPTI> interactor() const override { return m_interactor; }
    void setInteractor(std::shared_ptr<RecorderPTI> interactor) override { m_interactor = std::move(interactor); }
    std::shared_ptr<RecorderPTR> router() const override { return m_router; }
    void setRouter(std::shared_ptr<RecorderPTR> router) override { m_router = std::move(router); }

    void send(const QUrl &path) override;
    void next(std::function<void()> callback) override;

    void checkLiveness() override;
    void failed(const Error &error) override;

private:
    // The view is a screen (a QObject): held weakly through its object.
    RecorderPTV *m_view = nullptr;
    QPointer<QObject> m_viewObject;
    std::shared_ptr<RecorderPTI> m_interactor;
    std::shared_ptr<RecorderPTR> m_router;
};

} // namespace kelvo
