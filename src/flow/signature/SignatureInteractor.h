// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/signature/SignatureContracts.h"

#include <memory>

namespace kelvo {

class SignatureService;

class SignatureInteractor final : public flow::Interactor<SignaturePTI>,
                                  public std::enable_shared_from_this<SignatureInteractor> {
public:
    explicit SignatureInteractor(std::weak_ptr<SignatureITP> presenter);
    ~SignatureInteractor() override;

    // Uploads the photo and judges the reply: docs/protocol.md
    // §7 "Signature upload: `POST /file/uploadSignature`".
    void signature(const QByteArray &data) override;

    // Built on first use with the normal time-outs of the stored configuration.
    SignatureService &service();

private:
    std::unique_ptr<SignatureService> m_service;
};

} // namespace kelvo
