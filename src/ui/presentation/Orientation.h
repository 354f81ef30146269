// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <Qt>

namespace kelvo {

// The orientation answers of a screen, valued as a mobile host expects them.
enum class InterfaceOrientation {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3,
    landscapeLeft = 4,
};

namespace InterfaceOrientationMask {
constexpr int portrait = 1 << 1;
constexpr int portraitUpsideDown = 1 << 2;
constexpr int landscapeRight = 1 << 3;
constexpr int landscapeLeft = 1 << 4;
constexpr int landscape = landscapeLeft | landscapeRight;
constexpr int all = portrait | portraitUpsideDown | landscape;
constexpr int allButUpsideDown = portrait | landscape;
} // namespace InterfaceOrientationMask

// The same answers for a Qt host (QScreen / platform orientation APIs).
Qt::ScreenOrientations toScreenOrientations(int mask);
Qt::ScreenOrientation toScreenOrientation(InterfaceOrientation orientation);

} // namespace kelvo
