// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/FrameStyle.h"

#include <QPainter>

#include <algorithm>

namespace kelvo {

QPainterPath FrameStyle::paint(QPainter &painter, const QRect &rect) const
{
    // Half the border width is taken in, so the centred stroke stays within `rect`.
    const qreal inset = borderWidth / 2;
    const QRectF frame = QRectF(rect).adjusted(inset, inset, -inset, -inset);
    // The radius is capped at half the shorter side. For example, a 100×40 frame with radius 30
    // gets 20, a pill shape.
    const qreal radius = std::min(cornerRadius, std::min(frame.width(), frame.height()) / 2);
    QPainterPath outline;
    outline.addRoundedRect(frame, radius, radius);
    // save/restore keeps the antialiasing hint from leaking to the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Transparent fills and borders, or a zero width, are skipped, but the outline is still
    // returned for clipping.
    if (background.alpha() > 0)
        painter.fillPath(outline, background);
    if (borderWidth > 0 && borderColor.alpha() > 0)
        painter.strokePath(outline, QPen(borderColor, borderWidth));
    painter.restore();
    return outline;
}

} // namespace kelvo
