// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/Color.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace kelvo {

QColor grayColor()
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
}

// Example: "#2db5bd" becomes "2DB5BD", value 0x2DB5BD, giving red 45, green 181, blue 189;
// "2DX5BD" stops at X with 0x2D read, giving red 0, green 0, blue 45.
QColor colorFrom(const QString &hexString)
{
    QString text = hexString.trimmed().toUpper();
    text.remove(QLatin1Char('#'));
    if (text.size() != 6)
        return grayColor();
    // Like a hexadecimal scanner, an "0X" prefix is read as such.
    if (text.startsWith(QLatin1String("0X")))
        text.remove(0, 2);
    quint32 value = 0;
    for (const QChar c : std::as_const(text)) {
        const int digit = c.isDigit() && c.unicode() < 128                   ? c.unicode() - '0'
                          : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                             : -1;
        if (digit < 0)
            break;
        value = value * 16 + quint32(digit);
    }
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        // Each channel from 0 to 1 is linearised the sRGB way before weighting; gray 0.5 becomes
        // about 0.214.
        const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white: luminances 0 and 1 give 1.05 / 0.05 = 21; gray 0.5 on white gives 1.05 /
    // 0.264, about 3.98.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor randomColor()
{
    // bounded(256) gives 0 to 255, so each channel takes one of 256 steps from 0 to 1 inclusive.
    auto channel = [] { return float(QRandomGenerator::global()->bounded(256)) / 255.0f; };
    return QColor::fromRgbF(channel(), channel(), channel(), 1.0f);
}

} // namespace kelvo
