// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/Labels.h"

#include "ui/presentation/Appearance.h"
#include "ui/theme/ThemeManager.h"

#include <functional>

namespace kelvo {

namespace {

// The base size handed to fontSize() for every label kind.
constexpr double defaultLabelSize = 17;

// `face` is a member function of Font; std::invoke calls it on the current font family, so one
// helper serves the bold, italic and normal faces.
void setUpLabel(QLabel *label, QFont (Font::*face)() const, const std::optional<QColor> &textColor)
{
    const auto family = ThemeManager::sharedInstance().currenFont();
    label->setFont(withSize(std::invoke(face, *family), fontSize(label, defaultLabelSize)));
    // With no text colour in the appearance defaults, setTextColor is not called and the label
    // keeps the colour it already has.
    if (textColor)
        setTextColor(label, *textColor);
}

} // namespace

TitleLabel::TitleLabel(QWidget *parent) : QLabel(parent)
{
    setup();
}

void TitleLabel::setup()
{
    // Titles use the bold face, subtitles the italic one and text labels the normal one.
    setUpLabel(this, &Font::bold, Appearance::shared().titleLabel.textColor);
}

SubtitleLabel::SubtitleLabel(QWidget *parent) : QLabel(parent)
{
    setup();
}

void SubtitleLabel::setup()
{
    setUpLabel(this, &Font::italic, Appearance::shared().subtitleLabel.textColor);
}

TextLabel::TextLabel(QWidget *parent) : QLabel(parent)
{
    setup();
}

void TextLabel::setup()
{
    setUpLabel(this, &Font::normal, Appearance::shared().textLabel.textColor);
}

} // namespace kelvo
