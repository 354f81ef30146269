// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRect>

class QPainter;

namespace kelvo {

// A rounded rectangle with a fill and a border, as views draw their background.
struct FrameStyle {
    QColor background = Qt::transparent;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    double cornerRadius = 0;

    // Draws the frame filling `rect` and returns its outline (for clipping the content).
    QPainterPath paint(QPainter &painter, const QRect &rect) const;
};

// A view that draws a FrameStyle as its background (Base: the widget class it extends).
template <typename Base>
class FramedView : public Base {
public:
    using Base::Base;

    void setBackgroundColor(const QColor &color) { m_style.background = color, Base::update(); }
    QColor backgroundColor() const { return m_style.background; }
    void setCornerRadius(double radius) { m_style.cornerRadius = radius, Base::update(); }
    double cornerRadius() const { return m_style.cornerRadius; }
    void setBorder(const QColor &color, double width)
    {
        m_style.borderColor = color;
        m_style.borderWidth = width;
        Base::update();
    }
    QColor borderColor() const { return m_style.borderColor; }
    double borderWidth() const { return m_style.borderWidth; }

protected:
    const FrameStyle &frameStyle() const { return m_style; }

private:
    FrameStyle m_style;
};

} // namespace kelvo
