// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QWidget>

namespace kelvo {

// A frame drawn only at its four corners (brackets), for marking a region.
class CornerView : public QWidget {
    Q_OBJECT
public:
    explicit CornerView(QWidget *parent = nullptr);

    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    void setColor(const QColor &color);

    // Masks the view to four corner brackets whose arms are 10 % of its width long.
    void drawCorners();
    // Sizes the view to the region view enlarged by twice the border width.
    void setFrameSize(const QWidget *roi);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_borderWidth = 4;
    QColor m_color = Qt::white;
};

// A dimming overlay with a cut-out region.
class BlurView : public QWidget {
    Q_OBJECT
public:
    explicit BlurView(QWidget *parent = nullptr);

    // Masks the view to its full bounds minus the rounded rectangle of `roi` (its geometry in
    // this view's coordinates and its "cornerRadius" property, when it has one).
    void maskToRoi(const QWidget *roi);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvo
