// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QString>

namespace kelvo {

// The colour written as six hexadecimal digits ("#2db5bd", "2DB5BD", " #2db5bd "): white space
// around it is ignored, so are case and every "#". Reading stops at the first character that is
// not a hexadecimal digit (what was read so far counts; nothing read is black). Any length
// other than six gives gray.
QColor colorFrom(const QString &hexString);

// A colour whose red, green and blue are each drawn uniformly from 0 to 1, fully opaque.
QColor randomColor();

// The toolkit's gray (a half white).
QColor grayColor();

// How far apart two opaque colours read: the ratio of their relative luminances (sRGB), each plus
// 0.05, the lighter over the darker; from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);
// The least contrast of body text with its background.
inline constexpr double textContrast = 4.5;

} // namespace kelvo
