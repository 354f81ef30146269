// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/SessionPreset.h"

namespace kelvo {

QSize presetSize(SessionPreset preset)
{
    // Medium, and any value outside the listed presets, falls through to 480×360.
    switch (preset) {
    case SessionPreset::vga640x480:
        return {640, 480};
    case SessionPreset::hd1280x720:
        return {1280, 720};
    case SessionPreset::medium:
        break;
    }
    return {480, 360};
}

SessionPreset getCameraQuality(const PreviewSize &previewSize)
{
    // The comparison is exact, so only whole-number sizes such as 1280 by 720 match a preset; an
    // absent dimension counts as the 640×480 one.
    const double width = previewSize.width.value_or(640);
    const double height = previewSize.height.value_or(480);
    for (const SessionPreset preset : {SessionPreset::vga640x480, SessionPreset::hd1280x720}) {
        const QSize size = presetSize(preset);
        if (width == size.width() && height == size.height())
            return preset;
    }
    return SessionPreset::vga640x480;
}

SessionPreset getCameraQuality(const std::optional<PreviewSize> &previewSize)
{
    // Medium only when there is no preview size at all; one with both dimensions missing still
    // gives 640×480.
    return previewSize ? getCameraQuality(*previewSize) : SessionPreset::medium;
}

} // namespace kelvo
