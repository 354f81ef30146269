// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/ThemeManager.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "ui/presentation/Appearance.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace kelvo {

// An unset setting reads as an empty text, which themeName() rejects, so the light theme is
// returned.
std::unique_ptr<Theme> DefaultThemeRepository::load() const
{
    const auto name = themeName(Settings::value(selectedThemeKey).toString());
    return theme(name.value_or(ThemeName::light));
}

void DefaultThemeRepository::save(const Theme &theme)
{
    // Synced at once so the choice is written to storage and not only held in memory.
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

// Built on the first call and kept for the process.
ThemeManager &ThemeManager::sharedInstance()
{
    static ThemeManager manager;
    return manager;
}

std::unique_ptr<Theme> ThemeManager::current() const
{
    // Loaded anew on each call; it is wrapped in a BrandedTheme only when applyRunLook() kept at
    // least one brand colour.
    std::unique_ptr<Theme> theme = themeRepository->load();
    if (m_brand.isEmpty())
        return theme;
    return std::make_unique<BrandedTheme>(std::move(theme), m_brand);
}

std::unique_ptr<Font> ThemeManager::currenFont() const
{
    // A host family from applyRunLook() takes precedence over the stored font.
    if (!m_fontFamily.isEmpty())
        return std::make_unique<HostFont>(m_fontFamily);
    return fontRepository->load();
}

namespace {

// The colour a setting names; invalid when it is unset, and named on the console when it is no
// colour.
QColor brandColour(const char *key)
{
    const QString text = Settings::value(QString::fromLatin1(key)).toString().trimmed();
    if (text.isEmpty())
        return {};
    QColor colour(text);
    if (!colour.isValid()) {
        consoleLine(QStringLiteral("Theme: %1 is no colour - the SDK keeps its own").arg(QLatin1String(key)));
        return {};
    }
    // Alpha is forced to 255, since contrastRatio() treats colours as opaque; "#80ff0000" becomes
    // opaque red.
    colour.setAlpha(255);
    return colour;
}

} // namespace

ThemeName ThemeManager::runTheme()
{
    // Trimmed and lowercased, so " Dark " selects the dark theme.
    const QString text = Settings::value(QString::fromLatin1(themeKey)).toString().trimmed().toLower();
    if (text == QLatin1String("dark"))
        return ThemeName::dark;
    if (text == QLatin1String("system")) {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        // For example, a window colour of #1e1e1e has lightness 30, so the dark theme.
        return window.lightness() < 128 ? ThemeName::dark : ThemeName::light;
    }
    // Empty falls to light without a line; any other unknown text is named.
    if (!text.isEmpty() && text != QLatin1String("light"))
        consoleLine(QStringLiteral("Theme: %1 is neither light, dark nor system - the light theme").arg(text));
    return ThemeName::light;
}

void ThemeManager::applyRunLook()
{
    const std::unique_ptr<Theme> base = theme(runTheme());
    const Brand wanted{brandColour(accentColorKey), brandColour(buttonColorKey), brandColour(textColorKey)};
    // refusals() and usable() get the same base and wanted colours, so the console names exactly
    // the colours dropped here.
    for (const QString &line : BrandedTheme::refusals(*base, wanted))
        consoleLine(line);
    m_brand = BrandedTheme::usable(*base, wanted);

    const QString family = Settings::value(QString::fromLatin1(fontFamilyKey)).toString().trimmed();
    // Cleared first so that a later run naming no family, or one not installed, drops the previous
    // run's family.
    m_fontFamily.clear();
    if (QFontDatabase::hasFamily(family))
        m_fontFamily = family;
    else if (!family.isEmpty())
        consoleLine(QStringLiteral("Font: the family %1 is not installed - the SDK keeps Yekan Bakh").arg(family));

    // BrandedTheme takes ownership of its base, so it gets a new theme of the same name while
    // `base` stays owned here; saving it stores the run theme's name.
    apply(BrandedTheme(theme(base->name()), m_brand));
    // Constructing Yekan registers its font files before saving, and the name stored is yekan.
    apply(Yekan());
}

void ThemeManager::apply(const Theme &theme)
{
    // Stored first; the appearance defaults set below only affect views created afterwards.
    themeRepository->save(theme);

    Appearance &appearance = Appearance::shared();
    appearance.navigationBar.barStyle = theme.barStyle();
    appearance.navigationBar.tintColor = theme.tintColor();
    appearance.navigationBar.barTintColor = theme.negativeBackgroundColor();
    appearance.navigationBar.titleTextColor = theme.titleTextColor();
    appearance.tabBar.barStyle = theme.barStyle();
    QColor onTint = theme.tintColor();
    // The switch's on colour is the tint at 30 percent opacity.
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
