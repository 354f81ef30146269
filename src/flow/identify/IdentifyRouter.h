// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

class IdentifyVC;

// The last module's router: it only makes the module, since nothing comes after it.
class IdentifyRouter final {
public:
    // The identify screen, wired to its presenter and interactor, full screen.
    static IdentifyVC *createModule();
};

} // namespace kelvo
