// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/Button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelvo {

Button::Button(QWidget *parent) : FramedView<QAbstractButton>(parent)
{
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click give the button focus, and focus is what draws the
    // ring and lets Enter press it.
    setFocusPolicy(Qt::StrongFocus);
}

void Button::setTitle(const QString &title, ControlState state)
{
    m_titles.insert(state, title);
    // refresh keeps text() and the size hint in step with the new title.
    refresh();
}

QString Button::title(ControlState state) const
{
    // Only the disabled state falls back; a missing normal title gives an empty string.
    if (state == ControlState::disabled && !m_titles.contains(ControlState::disabled))
        return m_titles.value(ControlState::normal);
    return m_titles.value(state);
}

QString Button::currentTitle() const
{
    return title(isEnabled() ? ControlState::normal : ControlState::disabled);
}

void Button::setTitleColor(const QColor &color, ControlState state)
{
    m_titleColors.insert(state, color);
    update();
}

QColor Button::titleColor(ControlState state) const
{
    if (m_titleColors.contains(state))
        return m_titleColors.value(state);
    // Example: a normal colour with alpha 1.0 gives a disabled colour with alpha 0.5.
    if (state == ControlState::disabled && m_titleColors.contains(ControlState::normal)) {
        QColor faded = m_titleColors.value(ControlState::normal);
        faded.setAlphaF(faded.alphaF() * 0.5f);
        return faded;
    }
    // With neither colour set, the palette's ButtonText is used, from the Disabled or the Active
    // group.
    return palette().color(state == ControlState::disabled ? QPalette::Disabled : QPalette::Active,
                           QPalette::ButtonText);
}

void Button::setImage(const QIcon &image)
{
    m_image = image;
    refresh();
}

QSize Button::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a 100 px title, a 20 px font height and an image give 100 + 32 + 20 + 8 = 160 by 20
    // + 16 = 36.
    int width = metrics.horizontalAdvance(currentTitle()) + 32;
    if (!m_image.isNull())
        width += metrics.height() + 8;
    return {width, metrics.height() + 16};
}

QSize Button::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.height() + 8, metrics.height() + 8};
}

int Button::titleSpace() const
{
    const QFontMetrics metrics(font());
    const int imageSide = m_image.isNull() ? 0 : metrics.height();
    const int gap = imageSide && !currentTitle().isEmpty() ? 8 : 0;
    // Example: a width of 200, a 20 px image beside a title, and a border of 1.5 (rounded up to 2)
    // give 200 - 20 - 8 - 4 - 8 = 160. A narrow button is clamped to 0.
    return std::max(0, width() - imageSide - gap - 2 * int(std::ceil(frameStyle().borderWidth)) - 8);
}

bool Button::titleFits() const
{
    return QFontMetrics(font()).horizontalAdvance(currentTitle()) <= titleSpace();
}

void Button::refresh()
{
    // The enabled state picks which title is shown, so text() is set to follow it.
    setText(currentTitle());
    updateGeometry();
    update();
}

void Button::changeEvent(QEvent *event)
{
    // Enabling or disabling may switch the title, and with it the size hint.
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

void Button::keyPressEvent(QKeyEvent *event)
{
    // Only a press without modifiers, and only while enabled; every other key, Space included,
    // goes to QAbstractButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && isEnabled()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);

    // The frame paints itself and returns its shape, and the icon and title are clipped to that
    // shape.
    painter.setClipPath(frameStyle().paint(painter, rect()));

    const QString text = currentTitle();
    const QFontMetrics metrics(font());
    const int imageSide = m_image.isNull() ? 0 : metrics.height();
    const int gap = imageSide && !text.isEmpty() ? 8 : 0;
    const int available = titleSpace();
    const int advance = metrics.horizontalAdvance(text);
    // Two pixels of slack keep a fitting title from being clipped by rounding, but the width never
    // exceeds the space available.
    const int textWidth = std::min(advance + 2, available);
    const QString shown = advance <= available ? text : metrics.elidedText(text, Qt::ElideRight, available);
    const int contentWidth = imageSide + gap + textWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The image and title are centred as one group. Example: a width of 200 and a content width of
    // 120 start the group at x = 40.
    const int x = (width() - contentWidth) / 2;
    QRect imageRect, textRect;
    // In right-to-left layout the image follows the title.
    if (rtl) {
        textRect = QRect(x, 0, textWidth, height());
        imageRect = QRect(x + textWidth + gap, (height() - imageSide) / 2, imageSide, imageSide);
    } else {
        imageRect = QRect(x, (height() - imageSide) / 2, imageSide, imageSide);
        textRect = QRect(x + imageSide + gap, 0, textWidth, height());
    }
    if (imageSide)
        m_image.paint(&painter, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.setPen(titleColor(isEnabled() ? ControlState::normal : ControlState::disabled));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextDontClip, shown);

    if (hasFocus()) {
        // The keyboard focus: a dark ring inside a light one, so that one of them stands out
        // (3:1 or more) against any background of either theme.
        painter.setClipping(false);
        // Clipping and the pressed opacity are undone so that the ring is drawn whole and at full
        // strength at the button's edge.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        // The radius is one less than the frame's to follow the 1 px inset, and the inner ring, 2
        // px further in, uses 2 less again.
        const double radius = std::max(0.0, frameStyle().cornerRadius - 1);
        painter.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), std::max(0.0, radius - 2),
                                std::max(0.0, radius - 2));
    }
}

} // namespace kelvo
