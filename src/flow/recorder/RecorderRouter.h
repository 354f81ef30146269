// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/recorder/RecorderContracts.h"

#include <QPointer>

namespace kelvo {

class RecorderVC;

class RecorderRouter final : public RecorderPTR {
public:
    explicit RecorderRouter(RecorderVC *presentingViewController);

    // The recorder screen, wired to its presenter, interactor and router, full screen.
    static RecorderVC *createModule();

    void next(std::function<void()> callback) override;

    // Weak: the presentation stack owns the screen.
    QPointer<RecorderVC> presentingViewController;
};

} // namespace kelvo
