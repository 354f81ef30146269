// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/ImageView.h"

#include <QBoxLayout>
#include <QPainter>

namespace kelvo {

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    // Mouse events pass through to whatever lies beneath, so an image placed over a button or card
    // never takes its press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageView::setImage(const QIcon &image)
{
    m_image = image;
    update();
}

QSize ImageView::sizeHint() const
{
    // The preferred size is fixed at 80 by 80 whatever the image; a layout may still stretch or
    // shrink the view.
    return {80, 80};
}

void ImageView::paintEvent(QPaintEvent *)
{
    // A null icon paints nothing and leaves the view transparent.
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon is drawn into the whole bounds and centred there; the smooth-pixmap hint above
    // keeps the scaled image from looking jagged.
    m_image.paint(&painter, rect(), Qt::AlignCenter);
}

StackView::StackView(QWidget *parent) : QWidget(parent)
{
    // The layout is installed on this view, so the other StackView methods can fetch it through
    // layout() and cast it to QBoxLayout.
    auto *layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
}

void StackView::addArrangedSubview(QWidget *view)
{
    // Stretch 0 and horizontal centring: each view keeps its own width and sits in the middle of
    // the stack.
    static_cast<QBoxLayout *>(layout())->addWidget(view, 0, Qt::AlignHCenter);
}

QList<QWidget *> StackView::arrangedSubviews() const
{
    QList<QWidget *> views;
    // Only items that hold a widget are returned; spacers and nested layouts are skipped.
    for (int i = 0; i < layout()->count(); ++i) {
        if (QWidget *view = layout()->itemAt(i)->widget())
            views.append(view);
    }
    return views;
}

void StackView::setAxis(Qt::Orientation axis)
{
    // Any orientation other than vertical lays the views out left to right.
    static_cast<QBoxLayout *>(layout())->setDirection(axis == Qt::Vertical ? QBoxLayout::TopToBottom
                                                                           : QBoxLayout::LeftToRight);
}

void StackView::setSpacing(int spacing)
{
    layout()->setSpacing(spacing);
}

} // namespace kelvo

namespace kelvo {

CardView::CardView(QWidget *parent) : FramedView<QWidget>(parent) {}

void CardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The frame style paints the whole background; child widgets then paint over it.
    frameStyle().paint(painter, rect());
}

} // namespace kelvo
