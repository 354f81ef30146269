// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/FaceGuideOverlay.h"

#include "i18n/Localized.h"
#include "ui/presentation/Appearance.h"
#include "ui/theme/Font.h"
#include "ui/theme/Theme.h"
#include "ui/theme/ThemeManager.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {

namespace {

constexpr int labelMargin = 24;
constexpr qreal strokeWidth = 4;

QColor accentColour()
{
    const std::unique_ptr<Theme> theme = ThemeManager::sharedInstance().current();
    return theme ? theme->tintColor() : QColor(0x2e, 0x7d, 0x32);
}

} // namespace

FaceGuideOverlay::FaceGuideOverlay(FaceGuidanceSettings settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("faceGuideOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_label->setObjectName(QStringLiteral("faceGuideLbl"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setMargin(8);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = ThemeManager::sharedInstance().currenFont()->normal();
    font.setPointSizeF(15 * textScale());
    m_label->setFont(font);
    // Black on a light chip stays readable over any picture, in either theme.
    setTextColor(m_label, Qt::black);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 225));
    m_label->setPalette(palette);
    m_label->setAutoFillBackground(true);
    updateText();
}

void FaceGuideOverlay::setFrameSize(QSize frameSize)
{
    if (frameSize.isEmpty() || frameSize == m_frameSize)
        return;
    m_frameSize = frameSize;
    placeLabel();
    update();
}

void FaceGuideOverlay::setPreviewRect(const QRectF &preview)
{
    if (m_preview == preview)
        return;
    m_preview = preview;
    placeLabel();
    update();
}

QRectF FaceGuideOverlay::visibleArea() const
{
    return FaceGuidanceSettings::visibleArea(m_frameSize, m_preview.value_or(QRectF(rect())), QRectF(rect()));
}

QRectF FaceGuideOverlay::ovalRect() const
{
    // The preview scales the frame to cover its rectangle and centres it; the oval goes with it,
    // inside the part of the frame that shows here.
    const QSizeF frame(m_frameSize);
    const QRectF preview = m_preview.value_or(QRectF(rect()));
    const double scale = std::max(preview.width() / frame.width(), preview.height() / frame.height());
    const QPointF origin = preview.center() - QPointF(frame.width() * scale / 2, frame.height() * scale / 2);
    const QRectF oval = m_settings.oval(frame, visibleArea());
    return QRectF(origin + oval.topLeft() * scale, oval.size() * scale);
}

void FaceGuideOverlay::setHint(FaceHint hint)
{
    if (m_hasHint && hint == m_hint)
        return;
    m_hasHint = true;
    m_hint = hint;
    updateText();
    update();
    // Screen readers speak the new hint: the label's name changes and the change is an alert.
    QAccessibleEvent nameChanged(m_label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent alert(m_label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void FaceGuideOverlay::updateText()
{
    const QString key = faceHintKey(m_hint);
    const QString text = localized(key);
    // The key, for tests and tools: the text depends on the language.
    m_label->setProperty("hintKey", m_hasHint ? key : QString());
    m_label->setText(text);
    m_label->setAccessibleName(text);
    placeLabel();
}

void FaceGuideOverlay::placeLabel()
{
    const QRectF oval = ovalRect();
    const int available = std::max(0, width() - 2 * labelMargin);
    const int wanted = std::min(available, m_label->sizeHint().width());
    const int labelHeight = m_label->heightForWidth(wanted) > 0 ? m_label->heightForWidth(wanted)
                                                                : m_label->sizeHint().height();
    // Under the oval, inside this widget (the visible preview).
    const int top = std::min(int(oval.bottom() + 12), std::max(0, height() - labelHeight - 8));
    m_label->setGeometry((width() - wanted) / 2, top, wanted, labelHeight);
}

void FaceGuideOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF oval = ovalRect();
    // The picture outside the oval is dimmed a little, so the marked frame stands out.
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath inside;
    inside.addEllipse(oval);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 90));
    const bool ready = m_hint == FaceHint::ready;
    QPen pen(ready ? accentColour() : QColor(255, 255, 255, 230), ready ? strokeWidth * 1.5 : strokeWidth);
    if (!ready)
        pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawEllipse(oval);
}

void FaceGuideOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabel();
}

void FaceGuideOverlay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        updateText();
}

} // namespace kelvo
