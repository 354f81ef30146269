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

// Four colours are a little darker than the design's, as little as brings their text to a
// contrast of 4.5:1 (tests/ui/ContrastTest.cpp has the table): the light theme's text
// (#6a7a9c, 4.31:1 on white), the button fill under white titles (#2db5bd, 2.48:1), the alert
// button titles (#409aef, 2.96:1 on the white card) and the dark theme's alert button fill under
// white titles (#409aef, 2.96:1).
const ThemeTable lightTable{ThemeName::light,
                            BarStyle::defaultStyle,
                            KeyboardAppearance::light,
                            "#E0E0E0",
                            "#ffffff",
                            "#208388",
                            "#FFFFFF",
                            "#939393",
                            "#213d67",
                            "#667699",
                            "#ffffff",
                            "#1277d7",
                            "clear"};
const ThemeTable darkTable{ThemeName::dark, BarStyle::black, KeyboardAppearance::dark,
                           "#DD7243",       "#000000",       groupedBackgroundColor,
                           "#000000",       "#FFFFFF",       "#FFFFFF",
                           "#FFFFFF",       "#FFFFFF",       "clear",
                           "#1277d7"};

} // namespace

LightTheme::LightTheme() : TableTheme(lightTable) {}

DarkTheme::DarkTheme() : TableTheme(darkTable) {}

} // namespace kelvo
