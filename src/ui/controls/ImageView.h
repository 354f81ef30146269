// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/FrameStyle.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

namespace kelvo {

// Shows one image scaled to fit inside its bounds, keeping its proportions (aspect fit).
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    void setImage(const QIcon &image);
    QIcon image() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_image;
};

// Lays its arranged views out in a line (vertical by default) with a fixed gap.
class StackView : public QWidget {
    Q_OBJECT
public:
    explicit StackView(QWidget *parent = nullptr);

    void addArrangedSubview(QWidget *view);
    QList<QWidget *> arrangedSubviews() const;
    void setAxis(Qt::Orientation axis);
    void setSpacing(int spacing);
};

} // namespace kelvo

namespace kelvo {

// A card: a rounded rectangle with a fill and an optional border.
class CardView : public FramedView<QWidget> {
    Q_OBJECT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
public:
    explicit CardView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvo
