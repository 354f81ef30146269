// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/identify/IdentifyContracts.h"

namespace kelvo {

// Serves the screen through flow::Presenter and takes the interactor's results through
// IdentifyITP; assemble hands it to the interactor as a weak presenter.
class IdentifyPresenter final : public flow::Presenter<IdentifyVTP>, public IdentifyITP {
public:
    IdentifyPresenter() = default;

    void identify() override;

    void success() override;
    void failed(const Error &error) override;
};

} // namespace kelvo
