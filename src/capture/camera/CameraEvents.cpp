// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CameraEvents.h"

#include "api/RunEvents.h"
#include "capture/camera/CaptureDevice.h"

namespace kelvo {

// Builds a CameraChosen event with the device's unique ID and localized name and hands it to
// RunEvents::record. A null device records nothing.
void recordCameraChosen(const std::shared_ptr<CaptureDevice> &device)
{
    if (!device)
        return;
    EventFields chosen;
    chosen.kind = Event::Kind::CameraChosen;
    chosen.cameraId = device->uniqueID();
    chosen.cameraName = device->localizedName();
    RunEvents::record(chosen);
}

} // namespace kelvo
