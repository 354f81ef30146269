// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/FaceGuideOverlay.h"

#include "i18n/Localized.h"
#include "ui/presentation/Appearance.h"
#include "ui/theme/Font.h"
#include "ui/theme/Theme.h"
#include "ui/theme/ThemeManager.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace kelvo {

namespace {

constexpr qreal strokeWidth = 4;
// The room kept between the hint and the oval's line, and between the hint and this widget's edges.
constexpr int ovalGap = 3;
constexpr int edgeGap = 3;
// The hint's size at 1× text, and the smallest it is ever set to make it fit (points): on a
// phone-sized screen whose preview shows only the top of the picture, the room beneath the oval
// holds two lines of the longest hints at about 10 points.
constexpr double hintPointSize = 15;
constexpr double smallestPointSize = 9;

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
    m_label->setContentsMargins(8, 1, 8, 1);
    m_label->setTextFormat(Qt::PlainText);
    m_font = ThemeManager::sharedInstance().currenFont()->normal();
    m_font.setPointSizeF(hintPointSize * textScale());
    m_label->setFont(m_font);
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

void FaceGuideOverlay::setKeepClear(const QList<QRect> &areas)
{
    if (m_keepClear == areas)
        return;
    m_keepClear = areas;
    placeLabel();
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
    // The room beneath the oval and the room above it, each as a range of rows of this widget. The
    // oval's line is drawn half outside its rectangle.
    struct Band {
        int top;
        int bottom; // exclusive
    };
    Band below{int(std::ceil(oval.bottom() + strokeWidth)) + ovalGap, height() - edgeGap};
    Band above{edgeGap, int(std::floor(oval.top() - strokeWidth)) - ovalGap};
    for (const QRect &area : m_keepClear) {
        if (area.isEmpty())
            continue;
        // A control in a band takes the rows it covers and those on its side of the band.
        if (area.bottom() >= above.top && area.top() < above.bottom)
            above.top = std::max(above.top, area.bottom() + 1 + edgeGap);
        if (area.bottom() >= below.top && area.top() < below.bottom)
            below.bottom = std::min(below.bottom, area.top() - edgeGap);
    }
    const int available = std::max(0, width() - 2 * edgeGap);
    // The largest size at which the hint fits a band whole, beneath the oval where it can.
    const double fullSize = m_font.pointSizeF() > 0 ? m_font.pointSizeF() : hintPointSize;
    const double smallest = std::min(fullSize, smallestPointSize);
    QFont font = m_font;
    std::optional<Band> chosen;
    QSize size;
    const QMargins margins = m_label->contentsMargins();
    for (double points = fullSize;; points = std::max(smallest, points - 0.5)) {
        font.setPointSizeF(points);
        m_label->setFont(font);
        // One line as wide as it needs, else the whole width (the fewest lines).
        const int oneLine =
            QFontMetrics(font).horizontalAdvance(m_label->text()) + margins.left() + margins.right() + 2;
        const int wanted = std::min(available, oneLine);
        const int forWidth = m_label->heightForWidth(wanted);
        size = QSize(wanted, forWidth > 0 ? forWidth : m_label->sizeHint().height());
        for (const Band &band : {below, above}) {
            if (size.height() <= band.bottom - band.top) {
                chosen = band;
                break;
            }
        }
        if (chosen || points <= smallest)
            break;
    }
    if (!chosen) {
        // No room anywhere for the whole hint (a tiny preview): the larger band, as much as shows.
        chosen = below.bottom - below.top >= above.bottom - above.top ? below : above;
        size.setHeight(std::max(0, chosen->bottom - chosen->top));
    }
    // Centred in its band's width, next to the oval.
    const int top = chosen->top == below.top ? below.top : chosen->bottom - size.height();
    m_label->setGeometry((width() - size.width()) / 2, top, size.width(), size.height());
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
