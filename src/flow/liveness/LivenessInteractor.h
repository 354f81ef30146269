// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/liveness/LivenessContracts.h"

#include <memory>

namespace kelvo {

class LivenessService;

class LivenessInteractor final : public flow::Interactor<LivenessPTI>,
                                 public std::enable_shared_from_this<LivenessInteractor> {
public:
    explicit LivenessInteractor(std::weak_ptr<LivenessITP> presenter);
    ~LivenessInteractor() override;

    // Asks the server whether the clip it holds shows a live person and judges the reply as
    // docs/protocol.md §11 "Liveness check: `GET /livenessCheck`" says. A result that arrives
    // after the interactor has gone is dropped.
    void check() override;

    // Built on first use with the liveness time-outs of the stored configuration, then kept.
    LivenessService &service();

    // Failed checks in the current run: the fourth ends the run. Every run starts from 0 (a
    // kiosk's next customer is not failed for the last one's refusals), however it began or ended.
    static int retryAttempt;
    static constexpr int maximumAttempts = 4;

private:
    void checkRetryAttempt(const Error &error);

    std::unique_ptr<LivenessService> m_service;
};

} // namespace kelvo
