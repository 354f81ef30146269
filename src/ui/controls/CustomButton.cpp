// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/CustomButton.h"

#include "ui/controls/LayoutConstant.h"
#include "ui/presentation/Appearance.h"
#include "ui/theme/ThemeManager.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
constexpr double defaultTitleSize = 12;
}

CustomButton::CustomButton(QWidget *parent) : Button(parent)
{
    config();
}

void CustomButton::config()
{
    setCornerRadius(LayoutConstant::cornerRadius);
    const auto family = ThemeManager::sharedInstance().currenFont();
    setFont(withSize(family->normal(), fontSize(this, defaultTitleSize)));
    setFixedHeight(fittingHeight());
    setMaximumWidth(int(LayoutConstant::defaultButtonWidth));
    setMinimumWidth(std::min(int(LayoutConstant::defaultButtonWidth), 120));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const Appearance &appearance = Appearance::shared();
    if (appearance.customButton.backgroundColor)
        setBackgroundColor(*appearance.customButton.backgroundColor);
    if (appearance.customButton.titleColor)
        setTitleColor(*appearance.customButton.titleColor);
}

QSize CustomButton::sizeHint() const
{
    return {int(LayoutConstant::defaultButtonWidth), fittingHeight()};
}

int CustomButton::fittingHeight() const
{
    return std::max(int(LayoutConstant::defaultButtonHeight), QFontMetrics(font()).height() + 16);
}

void CustomButton::changeEvent(QEvent *event)
{
    // A larger text (the text scale) makes the button taller, never cut.
    if (event->type() == QEvent::FontChange)
        setFixedHeight(fittingHeight());
    Button::changeEvent(event);
}

void CustomButton::setIsRtl(bool isRtl)
{
    m_isRtl = isRtl;
    // A horizontal mirror of the button and of its content keeps the title readable and puts
    // the image on the other side: the right-to-left layout. Not mirrored: as laid out.
    const QTransform mirrored = QTransform::fromScale(-1, 1);
    m_transform = m_titleTransform = m_imageTransform = isRtl ? mirrored : QTransform();
    if (isRtl)
        setLayoutDirection(Qt::RightToLeft);
    else
        unsetLayoutDirection();
    update();
}

} // namespace kelvo
