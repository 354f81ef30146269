// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRect>

class QPainter;

namespace kelvo {

// A rounded rectangle with a fill and a border, as views draw their background.
struct Box {
    QColor background = Qt::transparent;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    double cornerRadius = 0;

    // Draws the box filling `rect` and returns its outline (for clipping the content).
    QPainterPath paint(QPainter &painter, const QRect &rect) const;
};

// A view that draws a Box as its background (Base: the widget class it extends).
template <typename Base>
class BoxedView : public Base {
public:
    using Base::Base;

    void setBackgroundColor(const QColor &color) { m_box.background = color, Base::update(); }
    QColor backgroundColor() const { return m_box.background; }
    void setCornerRadius(double radius) { m_box.cornerRadius = radius, Base::update(); }
    double cornerRadius() const { return m_box.cornerRadius; }
    void setBorder(const QColor &color, double width)
    {
        m_box.borderColor = color;
        m_box.borderWidth = width;
        Base::update();
    }
    QColor borderColor() const { return m_box.borderColor; }
    double borderWidth() const { return m_box.borderWidth; }

protected:
    const Box &box() const { return m_box; }

private:
    Box m_box;
};

} // namespace kelvo
