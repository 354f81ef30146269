// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/signature/SignatureContracts.h"

namespace kelvo {

class SignatureVC;

class SignatureRouter final : public flow::Router<SignaturePTR, SignatureVC> {
public:
    using Router::Router;

    // The signature screen, wired to its presenter, interactor and router; full screen.
    static SignatureVC *createModule();

    void next() override;
};

} // namespace kelvo
