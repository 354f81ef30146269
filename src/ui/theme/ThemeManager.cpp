// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/ThemeManager.h"

#include "core/Settings.h"
#include "ui/presentation/Appearance.h"

namespace kelvo {

std::unique_ptr<Theme> DefaultThemeRepository::load() const
{
    const auto name = themeName(Settings::value(selectedThemeKey).toString());
    return theme(name.value_or(ThemeName::light));
}

void DefaultThemeRepository::save(const Theme &theme)
{
    Settings::setValue(selectedThemeKey, rawValue(theme.name()));
    Settings::sync();
}

std::unique_ptr<Font> DefaultFontRepository::load() const
{
    const auto name = fontName(Settings::value(selectedFontKey).toString());
    return font(name.value_or(FontName::yekan));
}

void DefaultFontRepository::save(const Font &font)
{
    Settings::setValue(selectedFontKey, rawValue(font.name()));
    Settings::sync();
}

ThemeManager &ThemeManager::sharedInstance()
{
    static ThemeManager manager;
    return manager;
}

std::unique_ptr<Theme> ThemeManager::current() const
{
    return themeRepository->load();
}

std::unique_ptr<Font> ThemeManager::currenFont() const
{
    return fontRepository->load();
}

void ThemeManager::apply(const Theme &theme)
{
    themeRepository->save(theme);

    Appearance &appearance = Appearance::shared();
    appearance.navigationBar.barStyle = theme.barStyle();
    appearance.navigationBar.tintColor = theme.tintColor();
    appearance.navigationBar.barTintColor = theme.negativeBackgroundColor();
    appearance.navigationBar.titleTextColor = theme.titleTextColor();
    appearance.tabBar.barStyle = theme.barStyle();
    QColor onTint = theme.tintColor();
    onTint.setAlphaF(0.3f);
    appearance.switchControl.onTintColor = onTint;
    appearance.switchControl.thumbTintColor = theme.tintColor();
    appearance.titleLabel.textColor = theme.titleTextColor();
    appearance.textLabel.textColor = theme.textColor();
    appearance.subtitleLabel.textColor = theme.subtitleTextColor();
    // Whatever the theme and the language, the SDK's screens read right to left.
    appearance.semanticContentAttribute = Qt::RightToLeft;
    appearance.customButton.backgroundColor = theme.secondaryBackgroundColor();
    appearance.customButton.titleColor = theme.buttonTextColor();
}

void ThemeManager::apply(const Font &font)
{
    fontRepository->save(font);
}

} // namespace kelvo
