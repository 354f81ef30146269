// SPDX-License-Identifier: Apache-2.0
#include "ui/theme/Theme.h"

#include "ui/theme/Color.h"

namespace kelvo {

QString rawValue(ThemeName name)
{
    return name == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

std::optional<ThemeName> themeName(const QString &rawValue)
{
    if (rawValue == QLatin1String("light"))
        return ThemeName::light;
    if (rawValue == QLatin1String("dark"))
        return ThemeName::dark;
    return std::nullopt;
}

std::unique_ptr<Theme> theme(ThemeName name)
{
    if (name == ThemeName::dark)
        return std::make_unique<DarkTheme>();
    return std::make_unique<LightTheme>();
}

QColor TableTheme::colour(const char *text)
{
    const QString value = QString::fromLatin1(text);
    return value == QLatin1String("clear") ? QColor(Qt::transparent) : colorFrom(value);
}

namespace {

const ThemeTable lightTable{ThemeName::light,
                            BarStyle::defaultStyle,
                            KeyboardAppearance::light,
                            "#E0E0E0",
                            "#ffffff",
                            "#2db5bd",
                            "#FFFFFF",
                            "#939393",
                            "#213d67",
                            "#6a7a9c",
                            "#ffffff",
                            "#409aef",
                            "clear"};
const ThemeTable darkTable{ThemeName::dark, BarStyle::black, KeyboardAppearance::dark,
                           "#DD7243",       "#000000",       groupedBackgroundColor,
                           "#000000",       "#FFFFFF",       "#FFFFFF",
                           "#FFFFFF",       "#FFFFFF",       "clear",
                           "#409aef"};

} // namespace

LightTheme::LightTheme() : TableTheme(lightTable) {}

DarkTheme::DarkTheme() : TableTheme(darkTable) {}

} // namespace kelvo
