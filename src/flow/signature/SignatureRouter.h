// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/signature/SignatureContracts.h"

#include <QPointer>

namespace kelvo {

class SignatureVC;

class SignatureRouter final : public SignaturePTR {
public:
    explicit SignatureRouter(SignatureVC *presentingViewController);

    // The signature screen, wired to its presenter, interactor and router; full screen.
    static SignatureVC *createModule();

    void next() override;

    // Weak: the presentation stack owns the screen.
    QPointer<SignatureVC> presentingViewController;
};

} // namespace kelvo
