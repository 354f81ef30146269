// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/Config.h"

#include <QSize>

#include <optional>

namespace kelvo {

// How large the camera's frames are. Sizes are the camera's own, landscape; a connection in
// portrait orientation turns them (480×640 for the 640×480 preset).
enum class SessionPreset {
    medium,     // 480×360
    vga640x480, // 640×480
    hd1280x720, // 1280×720
};

QSize presetSize(SessionPreset preset);

// The preset whose size equals the configured preview size in both dimensions (width 640 and
// height 480 when absent); the 640×480 preset when none does.
SessionPreset getCameraQuality(const PreviewSize &previewSize);
// The same for a configuration that may lack a preview size: medium when there is none.
SessionPreset getCameraQuality(const std::optional<PreviewSize> &previewSize);

} // namespace kelvo
