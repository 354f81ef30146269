// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/CornerView.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {

CornerView::CornerView(QWidget *parent) : QWidget(parent)
{
    // Clicks and touches pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CornerView::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void CornerView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void CornerView::drawCorners()
{
    // The box is inset by half the stroke so that the stroke lies inside the widget.
    const QRectF box =
        QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    // Both arms take 10% of the width: a 200 px wide view has 20 px arms, vertical ones included.
    const qreal arm = width() * 0.1;
    QPainterPath brackets;
    auto bracket = [&](QPointF corner, qreal dx, qreal dy) {
        brackets.moveTo(corner + QPointF(dx * arm, 0));
        brackets.lineTo(corner);
        brackets.lineTo(corner + QPointF(0, dy * arm));
    };
    bracket(box.topLeft(), 1, 1);
    bracket(box.topRight(), -1, 1);
    bracket(box.bottomLeft(), 1, -1);
    bracket(box.bottomRight(), -1, -1);

    // Only the stroked brackets stay visible, so the full fill in paintEvent shows as four
    // corners. The mask is fixed to the size at this call.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(QPen(Qt::color1, std::max(1.0, m_borderWidth), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPath(brackets);
    painter.end();
    setMask(mask);
}

void CornerView::setFrameSize(const QWidget *roi)
{
    if (!roi)
        return;
    // Only the size changes, not the position. Example: a border of 3 on a 100×100 roi gives
    // 106×106.
    const int grow = int(2 * m_borderWidth);
    resize(roi->width() + grow, roi->height() + grow);
}

void CornerView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}

BlurView::BlurView(QWidget *parent) : QWidget(parent) {}

void BlurView::maskToRoi(const QWidget *roi)
{
    if (!roi)
        return;
    // The roi's position is carried into this view's coordinates through their common window.
    const QRect region(roi->parentWidget()
                           ? roi->parentWidget()->mapTo(window(), roi->pos()) - mapTo(window(), QPoint(0, 0))
                           : roi->pos(),
                       roi->size());
    // A roi without a cornerRadius property gives 0, a square cut-out.
    const qreal radius = roi->property("cornerRadius").toReal();
    QPainterPath cutOut;
    cutOut.addRoundedRect(region, radius, radius);
    QBitmap mask(size());
    mask.fill(Qt::color1);
    QPainter painter(&mask);
    // Antialiasing is off because a bitmap mask holds only set or unset pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(cutOut, Qt::color0);
    painter.end();
    setMask(mask);
}

void BlurView::paintEvent(QPaintEvent *)
{
    // Translucent black dims everything except the cut-out.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 140));
}

} // namespace kelvo
