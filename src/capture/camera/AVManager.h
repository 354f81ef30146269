// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/SessionPreset.h"

namespace kelvo {

class CaptureSession;
class FileOutputRecordingDelegate;
class VideoPreviewLayer;

// What a camera manager offers a screen.
class AVManager {
public:
    virtual ~AVManager() = default;
    virtual VideoPreviewLayer *previewLayer() const = 0;
    virtual SessionPreset cameraQuality() const = 0;
    virtual void setCameraQuality(SessionPreset cameraQuality) = 0;
    virtual CaptureSession *captureSession() const = 0;
    virtual void stopPreview() = 0;
    virtual void startPreview() = 0;
};

// A camera manager that records for a delegate.
class VideoManager : public AVManager {
public:
    virtual FileOutputRecordingDelegate *delegate() const = 0;
    virtual void setDelegate(FileOutputRecordingDelegate *delegate) = 0;
};

} // namespace kelvo
