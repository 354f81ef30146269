// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo::LayoutConstant {

// Sizes in device-independent pixels; colours as texts for colorFrom().
inline constexpr double cornerRadius = 9.33;
// RecorderButton draws its border at this plus 2, so 3 pixels thick.
inline constexpr double borderTickness = 1;
// CustomButton uses this as its maximum width and its preferred width, and as its minimum width
// when it is below 120.
inline constexpr double defaultButtonWidth = 292;
// CustomButton's height floor; a taller font line plus 16 pixels wins.
inline constexpr double defaultButtonHeight = 44;
inline constexpr double recorderCircleSize = 18;
inline const QString recorderCircleColor = QStringLiteral("#e8453e");
inline const QString borderColor = QStringLiteral("#939393");
// RecorderButton insets its circle by this plus the border: 8 + 1 + 2 = 11 pixels from the edge.
inline constexpr double defaultMargin = 8;
inline constexpr double diaglogImageSize = 80;
inline const QString errorTextColor = QStringLiteral("#e8453e");

} // namespace kelvo::LayoutConstant
