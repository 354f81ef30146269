// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/recorder/RecorderContracts.h"

namespace kelvo {

// Hands the screen's send and next on to the interactor and router, and turns the interactor's
// outcomes into loading and alert calls on the screen.
class RecorderPresenter final : public flow::RoutedPresenter<RecorderVTP>, public RecorderITP {
public:
    RecorderPresenter() = default;

    void send(const QUrl &path) override;
    void next(std::function<void()> callback) override;

    void checkLiveness() override;
    void failed(const Error &error) override;
};

} // namespace kelvo
