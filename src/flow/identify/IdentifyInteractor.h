// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/identify/IdentifyContracts.h"

#include <memory>

namespace kelvo {

class IdentifyService;

class IdentifyInteractor final : public flow::Interactor<IdentifyPTI>,
                                 public std::enable_shared_from_this<IdentifyInteractor> {
public:
    explicit IdentifyInteractor(std::weak_ptr<IdentifyITP> presenter);
    ~IdentifyInteractor() override;

    // Asks the server to identify the user and judges the reply as docs/protocol.md
    // §12 "Identify: `GET /identify`" says. A result that arrives after the interactor has gone is
    // dropped.
    void identify() override;

    // Built on first use with the identify time-outs of the stored configuration, then kept.
    IdentifyService &service();

private:
    std::unique_ptr<IdentifyService> m_service;
};

} // namespace kelvo
