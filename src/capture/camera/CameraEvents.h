// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace kelvo {

class CaptureDevice;

// Records that the run took `device` into use (nothing for no device). Any thread.
void recordCameraChosen(const std::shared_ptr<CaptureDevice> &device);

} // namespace kelvo
