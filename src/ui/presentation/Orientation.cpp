// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/Orientation.h"

namespace kelvo {

Qt::ScreenOrientations toScreenOrientations(int mask)
{
    Qt::ScreenOrientations result;
    // Each mask bit maps on its own; bit 0 has no meaning. allButUpsideDown (2|8|16 = 26) gives
    // Portrait | Landscape | InvertedLandscape.
    if (mask & InterfaceOrientationMask::portrait)
        result |= Qt::PortraitOrientation;
    if (mask & InterfaceOrientationMask::portraitUpsideDown)
        result |= Qt::InvertedPortraitOrientation;
    // landscapeRight maps to Qt's Landscape, and landscapeLeft to InvertedLandscape.
    if (mask & InterfaceOrientationMask::landscapeRight)
        result |= Qt::LandscapeOrientation;
    if (mask & InterfaceOrientationMask::landscapeLeft)
        result |= Qt::InvertedLandscapeOrientation;
    return result;
}

Qt::ScreenOrientation toScreenOrientation(InterfaceOrientation orientation)
{
    switch (orientation) {
    case InterfaceOrientation::portrait:
        return Qt::PortraitOrientation;
    case InterfaceOrientation::portraitUpsideDown:
        return Qt::InvertedPortraitOrientation;
    case InterfaceOrientation::landscapeRight:
        return Qt::LandscapeOrientation;
    case InterfaceOrientation::landscapeLeft:
        return Qt::InvertedLandscapeOrientation;
    case InterfaceOrientation::unknown:
        break;
    }
    // unknown, and any value outside the enumerators, gives PrimaryOrientation, meaning the
    // screen's natural orientation.
    return Qt::PrimaryOrientation;
}

} // namespace kelvo
