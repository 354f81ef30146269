// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/liveness/LivenessContracts.h"

namespace kelvo {

// Takes the view's requests through RoutedPresenter<LivenessVTP> and the interactor's replies
// through LivenessITP. Each reply reaches the view only while view() is non-null.
class LivenessPresenter final : public flow::RoutedPresenter<LivenessVTP>, public LivenessITP {
public:
    LivenessPresenter() = default;

    void check() override;
    void identify() override;

    void checkIdentify() override;
    void failed(const Error &error) override;
    void backToApp(const Error &error) override;
};

} // namespace kelvo
