// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

class RecorderGuideVC;

// The guide has a screen and a router only. Building is the router's static createModule().
class RecorderGuidePTR {
public:
    virtual ~RecorderGuidePTR() = default;
    // Presents a new recorder module from the guide screen.
    virtual void next() = 0;
};

} // namespace kelvo
