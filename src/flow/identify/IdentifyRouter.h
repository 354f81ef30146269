// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/identify/IdentifyContracts.h"

#include <QPointer>

namespace kelvo {

class IdentifyVC;

class IdentifyRouter final : public IdentifyPTR {
public:
    explicit IdentifyRouter(IdentifyVC *presentingViewController);

    // The identify screen, wired to its presenter, interactor and router, full screen.
    static IdentifyVC *createModule();

    // Weak: the presentation stack owns the screen.
    QPointer<IdentifyVC> presentingViewController;
};

} // namespace kelvo
